// What a connection has still to send: answer heads and text bodies, slices of shared bytes,
// and pieces of files. Memory goes out with one gathered write, files by sendfile straight from
// the page cache; a file with a rate goes in pieces at their due times.
//
//   queue.text(head);
//   queue.file(std::move(handle), offset, length, rate, now);
//   switch (queue.write(fd, now, &sent)) { case WriteResult::Paced: wake at queue.dueAt(); ... }
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "HttpResponse.h"

namespace lumetta::server::http {

enum class WriteResult { Done, Blocked, Paced, Failed };

class OutputQueue {
public:
    using Clock = std::chrono::steady_clock;

    void text(std::string bytes);
    void shared(std::shared_ptr<const std::string> bytes, size_t offset, size_t length);
    void file(FileHandle file, uint64_t offset, uint64_t length, uint64_t rate, Clock::time_point now);

    // Sends what the socket takes, at most about `budget` bytes so that one fast reader cannot
    // keep its event loop from the others; *sent counts what went. Done when all went; Blocked
    // when the socket is full (or the budget spent: the socket is still writable then);
    // Paced when the next piece of a file is not due yet (see dueAt()); Failed when the peer is gone.
    WriteResult write(int fd, Clock::time_point now, uint64_t budget, uint64_t* sent);

    Clock::time_point dueAt() const { return m_due; }
    bool empty() const { return m_segments.empty(); }
    void clear() { m_segments.clear(); }

private:
    struct Segment {
        std::string text;
        std::shared_ptr<const std::string> bytes;   // set for a shared slice
        FileHandle file;                            // set for a file piece
        uint64_t offset = 0;                        // into bytes or the file
        uint64_t left = 0;                          // bytes still to send
        // Pacing: piece k of `chunk` bytes is due k * chunk / rate seconds after `started`.
        uint64_t rate = 0;
        uint64_t chunk = 0;
        uint64_t done = 0;
        Clock::time_point started{};
    };

    WriteResult writeMemory(int fd, uint64_t* sent);
    WriteResult writeFile(int fd, Segment& segment, Clock::time_point now, uint64_t budget, uint64_t* sent);

    std::deque<Segment> m_segments;
    Clock::time_point m_due{};
};

} // namespace lumetta::server::http
