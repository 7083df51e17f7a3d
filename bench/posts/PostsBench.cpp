// bench_posts: analytics posts per second, as many devices send them at once, on the ways the
// reference server can be run: one instance on SQLite, one on PostgreSQL, one on PostgreSQL
// behind nginx, and three on PostgreSQL behind nginx. The set-ups take turns within each run,
// so a busy moment of the machine falls on all of them alike; each figure is the median of the
// runs. Both engines sync every commit to disk, as they do in use.
//
//   bench_posts [--runs 5] [--seconds 4] [--clients 64]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <httplib.h>

#include "LocalInstances.h"
#include "LocalPostgres.h"

namespace fs = std::filesystem;
using namespace lumetta::server;

namespace {

// One row of the comparison: `postgres` decides which database address the servers get, `front`
// decides which port the clients post to, and `name` is the label in the report.
struct Setup {
    const char* name;
    bool postgres;
    unsigned instances;
    bool front;
};

// The position of a row is also its index into `rates` in main, and row 1 is the baseline the
// report divides by, so a row inserted above it changes what the ratios mean.
const Setup kSetups[] = {
    {"1 instance, SQLite", false, 1, false},
    {"1 instance, PostgreSQL", true, 1, false},
    {"1 instance, PostgreSQL, behind nginx", true, 1, true},
    {"3 instances, PostgreSQL, behind nginx", true, 3, true},
};

// A day's counts of a busy device, with a post_id of its own.
std::string bodyOf(unsigned client, uint64_t n)
{
    char id[33];
    // 8 + 24 hex digits and the terminator fill the 33 bytes exactly. Client 0 with n = 0 gives
    // 00000001, then 23 zeros and a 1.
    std::snprintf(id, sizeof id, "%08x%024llx", client + 1, static_cast<unsigned long long>(n + 1));
    // Three counts on the first day and two on the second make the "5 rows a post" that main
    // prints; change both together.
    return std::string(R"({"identifier":"device-)") + std::to_string(client) + R"(","appname":"Lumetta",)"
        + R"("platform":"Android","post_id":")" + id + R"(","data":{"2014-2-24":{"Просмотр: 101":2,)"
        + R"("Загрузка: 102":1,"Share to vk":1},"2014-2-25":{"Просмотр: 101":1,"Любимый: 101":1}}})";
}

// Posts answered 200 per second by `clients` clients, each posting one after another on a
// kept-alive connection, counted over `seconds` after a second of warming up.
double postsPerSecond(int port, unsigned clients, double seconds, unsigned& failures)
{
    std::atomic<bool> counting{false}, done{false};
    std::atomic<uint64_t> answered{0}, refused{0};
    // Static, so numbering runs on from one measurement to the next and no post_id comes round
    // again within the process.
    static std::atomic<uint64_t> sequence{0};
    std::vector<std::thread> threads;
    for (unsigned c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_read_timeout(30, 0);
            // `done` is looked at only between posts, so a client finishes the request it is in
            // before it leaves.
            while (!done.load()) {
                auto res = http.Post("/analytics/", bodyOf(c, sequence++), "application/json");
                // Checked after the response arrives: a post sent during the warm-up but answered
                // after it counts, while a failure during the warm-up is dropped.
                if (!counting.load())
                    continue;
                // An empty result, meaning no response was received, lands in `refused` along with
                // the other statuses.
                if (res && res->status == 200)
                    ++answered;
                else
                    ++refused;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    counting = true;
    auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Read before `done` is set, so posts that finish while the clients wind down stay out of the
    // rate. Dividing by the measured time allows for a sleep that overran: 4000 posts in 4.1 s is
    // about 976 per second, not 1000.
    const uint64_t count = answered.load();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    done = true;
    // The threads hold references to this function's locals, so they must all end before it
    // returns.
    for (auto& t : threads)
        t.join();
    failures += static_cast<unsigned>(refused.load());
    return static_cast<double>(count) / elapsed;
}

double median(std::vector<double> values)
{
    // Sorts its own copy. With an even number of values the upper middle one is taken: of four,
    // the third smallest.
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    unsigned runs = 5, clients = 64;
    double seconds = 4;
    // Arguments are read as flag and value pairs; a last flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
        else if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::max(0.5, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--clients") == 0)
            clients = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
    }
    if (auto why = LocalPostgres::unavailableReason(); !why.empty()) {
        std::cerr << "bench_posts: " << why << "\n";
        return 1;
    }
    if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0) {
        std::cerr << "bench_posts: nginx is not installed at " LUMETTA_NGINX_BINARY "\n";
        return 1;
    }
    std::string pattern = (fs::temp_directory_path() / "lumetta-bench-posts-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const fs::path dir = pattern;
    {
        // The enclosing block destroys this object before the directory is removed at the end.
        LocalPostgres postgres({.durable = true});
        if (!postgres.ready()) {
            std::cerr << "bench_posts: PostgreSQL did not start:\n" << postgres.errors();
            return 1;
        }
        std::vector<std::vector<double>> rates(std::size(kSetups));
        unsigned failures = 0;
        for (unsigned run = 0; run < runs; ++run) {
            for (size_t s = 0; s < std::size(kSetups); ++s) {
                const Setup& setup = kSetups[s];
                // Unique to each run and set-up, such as run0_2, so no measurement starts on rows
                // left by another.
                const std::string name = "run" + std::to_string(run) + "_" + std::to_string(s);
                std::string db = (dir / (name + ".db")).string();
                std::string error;
                if (setup.postgres) {
                    if (!postgres.createDatabase(name, &error)) {
                        std::cerr << "bench_posts: " << error << "\n";
                        return 1;
                    }
                    db = postgres.url(name);
                }
                LocalInstances farm({.server = LUMETTA_SERVER_BINARY,
                                     .dir = dir / name,
                                     .db = db,
                                     .passwordFile = setup.postgres ? postgres.passwordFile().string() : "",
                                     .count = setup.instances,
                                     .front = setup.front,
                                     .nginx = LUMETTA_NGINX_BINARY});
                if (!farm.ready()) {
                    std::cerr << "bench_posts: " << setup.name << " did not start:\n" << farm.errors();
                    return 1;
                }
                // Without the front only instance 0 gets posts, which suits the table because its
                // rows without one have a single instance.
                const int port = setup.front ? farm.frontPort() : farm.instancePort(0);
                rates[s].push_back(postsPerSecond(port, clients, seconds, failures));
            }
        }
        std::printf("analytics posts per second, %u clients, median of %u runs of %.1f s (5 rows a post)\n", clients,
                    runs, seconds);
        // At least one run is guaranteed by the clamp on `--runs`, but the rate can still be 0 if
        // no post succeeded; the ratio is then printed as 0.
        const double base = median(rates[1]);
        for (size_t s = 0; s < std::size(kSetups); ++s) {
            const double rate = median(rates[s]);
            std::printf("  %-40s %8.0f posts/s  %5.2fx one instance on PostgreSQL\n", kSetups[s].name, rate,
                        base > 0 ? rate / base : 0.0);
        }
        if (failures)
            std::printf("  %u posts answered other than 200\n", failures);
    }
    // With an error code, a failed removal does not throw after the results are printed.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
