/*
 * Holds what a connection has still to send as a deque of segments, each either memory or a file
 * piece, and drains it from the front. text(), shared() and file() append; write() hands runs of
 * memory segments to writeMemory() and one file segment at a time to writeFile(). Progress is kept
 * in each segment's offset and left, so a call that stops early is resumed at the same byte by the
 * next one. A Paced result leaves the next due time in m_due for dueAt().
 */
#include "OutputQueue.h"

#include <algorithm>
#include <cerrno>

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace lumetta::server::http {

namespace {

constexpr size_t kMaxGather = 16;
// Pieces of a paced answer: about ten a second, within 1 KiB and 1 MiB.
constexpr uint64_t kMinPiece = 1024;
constexpr uint64_t kMaxPiece = 1024 * 1024;

} // namespace

void OutputQueue::text(std::string bytes)
{
    // A zero-length segment alone in the queue would have sendmsg return 0 and would not be
    // popped, so writeMemory() would spin on it.
    if (bytes.empty())
        return;
    Segment segment;
    segment.left = bytes.size();
    segment.text = std::move(bytes);
    m_segments.push_back(std::move(segment));
}

void OutputQueue::shared(std::shared_ptr<const std::string> bytes, size_t offset, size_t length)
{
    if (length == 0)
        return;
    Segment segment;
    segment.bytes = std::move(bytes);
    segment.offset = offset;
    segment.left = length;
    m_segments.push_back(std::move(segment));
}

void OutputQueue::file(FileHandle file, uint64_t offset, uint64_t length, uint64_t rate, Clock::time_point now)
{
    if (length == 0)
        return;
    Segment segment;
    segment.file = std::move(file);
    segment.offset = offset;
    segment.left = length;
    segment.rate = rate;
    // A tenth of a second's worth: rate 50000 gives 5000, rate 5000 gives 500 and is raised to
    // 1024. Rate 0 means no pacing, and the chunk is then unused.
    segment.chunk = std::clamp<uint64_t>(rate / 10, kMinPiece, kMaxPiece);
    segment.started = now;
    m_segments.push_back(std::move(segment));
}

WriteResult OutputQueue::write(int fd, Clock::time_point now, uint64_t budget, uint64_t* sent)
{
    const uint64_t before = *sent;
    while (!m_segments.empty()) {
        // Checked before each segment, so the budget left for writeFile() cannot wrap below zero.
        // writeMemory() takes no budget and may overshoot it by the run it sends.
        if (*sent - before >= budget)
            return WriteResult::Blocked;
        Segment& front = m_segments.front();
        if (!front.file) {
            if (WriteResult result = writeMemory(fd, sent); result != WriteResult::Done)
                return result;
            // writeMemory() pops what it sent, so front may no longer exist and has to be fetched
            // again.
            continue;
        }
        if (WriteResult result = writeFile(fd, front, now, budget - (*sent - before), sent); result != WriteResult::Done)
            return result;
        m_segments.pop_front();
    }
    return WriteResult::Done;
}

WriteResult OutputQueue::writeMemory(int fd, uint64_t* sent)
{
    while (!m_segments.empty() && !m_segments.front().file) {
        iovec pieces[kMaxGather];
        size_t count = 0;
        bool fileFollows = false;
        for (auto it = m_segments.begin(); it != m_segments.end() && count < kMaxGather; ++it) {
            if (it->file) {
                fileFollows = true;
                break;
            }
            const char* data = it->bytes ? it->bytes->data() : it->text.data();
            pieces[count].iov_base = const_cast<char*>(data + it->offset);
            pieces[count].iov_len = static_cast<size_t>(it->left);
            ++count;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        // A head followed by a file waits for the file's first bytes, so both leave in one packet.
        ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL | (fileFollows ? MSG_MORE : 0));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? WriteResult::Blocked : WriteResult::Failed;
        }
        uint64_t left = static_cast<uint64_t>(n);
        *sent += left;
        // A partial send may end inside a segment: 700 bytes sent from segments with 200 and 1000
        // left pop the first and leave 500 in the second.
        while (left > 0) {
            Segment& front = m_segments.front();
            uint64_t take = std::min(left, front.left);
            front.offset += take;
            front.left -= take;
            left -= take;
            if (front.left == 0)
                m_segments.pop_front();
        }
    }
    return WriteResult::Done;
}

WriteResult OutputQueue::writeFile(int fd, Segment& segment, Clock::time_point now, uint64_t budget, uint64_t* sent)
{
    uint64_t spent = 0;
    while (segment.left > 0) {
        uint64_t allowed = segment.left;
        if (segment.rate) {
            const uint64_t piece = segment.done / segment.chunk;
            // Due times count from started, not from the last send, so a late wake-up catches up.
            // With rate 50000, chunk 5000 and done 12000, piece is 2, due after 200 ms, and 3000
            // bytes of it remain.
            const auto due = segment.started
                + std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(piece * segment.chunk) * 1e6
                                                                 / static_cast<double>(segment.rate)));
            if (now < due) {
                m_due = due;
                return WriteResult::Paced;
            }
            allowed = std::min(allowed, (piece + 1) * segment.chunk - segment.done);
        }
        if (spent >= budget)
            return WriteResult::Blocked;
        allowed = std::min<uint64_t>({allowed, budget - spent, 1u << 30});
        // sendfile advances only this local copy and leaves the descriptor's own position alone;
        // segment.offset moves below by what really went.
        off_t offset = static_cast<off_t>(segment.offset);
        ssize_t n = ::sendfile(fd, segment.file.fd(), &offset, static_cast<size_t>(allowed));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? WriteResult::Blocked : WriteResult::Failed;
        }
        if (n == 0)
            return WriteResult::Failed;   // the file has shrunk since its length was announced
        const uint64_t moved = static_cast<uint64_t>(n);
        segment.offset += moved;
        segment.left -= moved;
        segment.done += moved;
        spent += moved;
        *sent += moved;
    }
    return WriteResult::Done;
}

} // namespace lumetta::server::http
