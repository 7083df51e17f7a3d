/*
 * Measures how a server process copes with many open connections, and whether it sends correct
 * bytes to many clients at once. The first benchmark times requests on an idle server, repeats
 * them while silent and trickling connections are held, then closes those and reads the memory
 * with a much larger idle crowd. The second starts a fresh server and compares parallel full and
 * partial downloads with the expected bytes in memory. Client sockets are spread over loopback
 * source addresses, and each benchmark's server stops when its function returns.
 */
#include "SlowClientBench.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSockets.h"

namespace lumetta::server::bench {

namespace {

// Client addresses 127.0.B.1 ... so that no address passes the server's per-address cap.
std::string sourceFor(int block, int index, int perAddress)
{
    // With 100 per address, block 40 and index 9999 give n = 99 and the address 127.0.40.100.
    // After 250 addresses the third number goes up by one, so blocks must lie far enough apart not
    // to overlap.
    int n = index / perAddress;
    return "127.0." + std::to_string(block + n / 250) + "." + std::to_string(1 + n % 250);
}

struct Timings {
    double median = 0;
    double worst = 0;
    int failed = 0;
};

// Sends requests one after another, alternating between the two paths. Failed ones also add their
// time, and count must be at least 1 because the maximum of an empty list cannot be read.
Timings timeRequests(int port, int count)
{
    std::vector<double> seconds;
    Timings t;
    for (int i = 0; i < count; ++i) {
        Answer answer;
        bool ok = fetch(port, i % 2 ? "/lumetta/" : "/probe", "", answer);
        if (!ok || answer.status != 200)
            ++t.failed;
        seconds.push_back(answer.seconds);
    }
    t.median = median(seconds);
    t.worst = *std::max_element(seconds.begin(), seconds.end());
    return t;
}

// Connections the server really holds: connected, and not closed by it since.
long stillOpen(const std::vector<int>& fds)
{
    long open = 0;
    for (int fd : fds) {
        if (fd < 0)
            continue;
        pollfd p{fd, POLLIN, 0};
        char byte;
        // A poll that does not wait finds sockets with something to read, and a read of zero bytes
        // or an error then means closed. A socket with real data counts as open, at the cost of
        // one byte.
        bool closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
        open += !closed;
    }
    return open;
}

void closeAll(std::vector<int>& fds)
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
    // Emptying the list keeps a second call from closing descriptor numbers that may have been
    // reused.
    fds.clear();
}

} // namespace

void runSlowClients(const std::string& binary, const std::filesystem::path& content, const std::filesystem::path& dir)
{
    constexpr int kPerAddress = 100;
    // The per-address value passed here is the one sourceFor divides by, so the two have to stay
    // in step. The connection limit leaves room above the 10,000 opened later.
    ServerProcess server(binary, {"--content", content.string(), "--db", (dir / "slow.db").string(), "--max-connections",
                                  "12000", "--per-address", std::to_string(kPerAddress), "--idle-timeout", "600",
                                  "--request-deadline", "600"});
    if (!server.ready()) {
        std::printf("slow clients: lumetta-server did not start\n");
        return;
    }
    // Read before any request is timed, as the baseline for the memory per connection.
    const long baseKiB = server.residentKiB();
    Timings idle = timeRequests(server.port(), 100);

    std::vector<int> quiet, trickling;
    for (int i = 0; i < 1000; ++i)
        quiet.push_back(connectFrom(sourceFor(2, i, kPerAddress), server.port()));
    for (int i = 0; i < 50; ++i)
        trickling.push_back(connectFrom(sourceFor(20, i, kPerAddress), server.port()));
    // A connect can succeed in the kernel before the server has accepted it, so the count waits a
    // moment for refusals to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long opened = stillOpen(quiet) + stillOpen(trickling);
    // One header byte a second on each trickling connection, a header that never ends.
    std::atomic<bool> running{true};
    // Once the header text is used up it sends 'a' for ever, so the X-Slow line never ends. The
    // thread reads trickling by reference, so that list must not change until the join.
    std::thread trickle([&] {
        const std::string header = "GET /lumetta/ HTTP/1.1\r\nX-Slow: ";
        for (size_t at = 0; running.load(); ++at) {
            char byte = at < header.size() ? header[at] : 'a';
            for (int fd : trickling)
                if (fd >= 0)
                    ::send(fd, &byte, 1, MSG_NOSIGNAL);
            // Sleeping in ten short slices keeps the pace of one byte a second, yet lets the
            // thread stop within about 100 ms.
            for (int i = 0; i < 10 && running.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Timings loaded = timeRequests(server.port(), 100);
    // The thread has to finish before the sockets are closed, or it could write to a closed or
    // reused descriptor.
    running.store(false);
    trickle.join();
    closeAll(quiet);
    closeAll(trickling);

    std::printf("slow clients (%ld held open: 1000 idle, 50 trickling one byte a second):\n", opened);
    std::printf("  idle server    median %.2f ms, worst %.2f ms, %d failed\n", idle.median * 1e3, idle.worst * 1e3, idle.failed);
    std::printf("  held open      median %.2f ms, worst %.2f ms, %d failed (median %.2fx idle; goal worst <= 1000 ms, median <= 2x)\n",
                loaded.median * 1e3, loaded.worst * 1e3, loaded.failed, idle.median > 0 ? loaded.median / idle.median : 0.0);

    // Gives the server time to notice the closed connections before the next crowd arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<int> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(connectFrom(sourceFor(40, i, kPerAddress), server.port()));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long manyOpened = stillOpen(many);
    Answer stillThere;
    bool answered = fetch(server.port(), "/probe", "", stillThere) && stillThere.status == 200;
    // Memory is read while the crowd is still connected. Growth from 8,000 to 88,000 KiB over
    // 10,000 open connections would print as 8.0 KiB each.
    const long manyKiB = server.residentKiB();
    std::printf("  memory         %ld KiB resident at rest, %ld KiB with %ld idle connections (%.1f KiB each); probe %s in %.2f ms\n",
                baseKiB, manyKiB, manyOpened, manyOpened ? static_cast<double>(manyKiB - baseKiB) / static_cast<double>(manyOpened) : 0.0,
                answered ? "answered" : "NOT answered", stillThere.seconds * 1e3);
    closeAll(many);
}

void runConcurrentRanges(const std::string& binary, const std::filesystem::path& content, const std::filesystem::path& dir,
                         const std::string& videoPath, const std::string& video)
{
    ServerProcess server(binary, {"--content", content.string(), "--db", (dir / "ranges.db").string()});
    if (!server.ready()) {
        std::printf("concurrent ranges: lumetta-server did not start\n");
        return;
    }
    constexpr int kClients = 200;
    std::atomic<int> good{0}, bad{0};
    // Sized in advance so that each thread writes only its own slot and needs no lock.
    std::vector<double> seconds(kClients);
    std::vector<std::thread> clients;
    auto started = Clock::now();
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            // Even clients take the whole file, odd ones a range that differs for each.
            const uint64_t size = video.size();
            // For a video of 4,000,017 bytes, client 1 starts at 8,164,489 modulo the size, which
            // is 164,455.
            const uint64_t first = (static_cast<uint64_t>(i) * 7919 * 1031) % size;
            // Both ends are inclusive and the last is capped at the final byte. Client 1 ends at
            // 164,456 + 104,729 = 269,185, a range of 104,731 bytes. The video needs at least 2
            // bytes, or size / 2 would be zero.
            const uint64_t last = std::min<uint64_t>(size - 1, first + 1 + (static_cast<uint64_t>(i) * 104729) % (size / 2));
            std::string header = i % 2 ? "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last) + "\r\n" : "";
            Answer answer;
            // Spread over 50 addresses, within the server's default per-address cap.
            bool ok = fetch(server.port(), videoPath, header, answer, "127.0.5." + std::to_string(1 + i % 50));
            seconds[static_cast<size_t>(i)] = answer.seconds;
            // A range must answer 206 with exactly this slice, a whole download 200 with the full
            // video.
            const std::string expected = i % 2 ? video.substr(first, last - first + 1) : video;
            const int status = i % 2 ? 206 : 200;
            (ok && answer.status == status && answer.body == expected ? good : bad).fetch_add(1);
        });
    }
    // The joins come before the results are read and before the server and the captured locals go
    // away.
    for (auto& c : clients)
        c.join();
    double wall = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("200 concurrent downloads and ranges of a %zu-byte video: %d verified byte for byte, %d wrong or cut; "
                "%.2f s in all, median %.3f s, worst %.3f s\n",
                video.size(), good.load(), bad.load(), wall, median(seconds), *std::max_element(seconds.begin(), seconds.end()));
}

} // namespace lumetta::server::bench
