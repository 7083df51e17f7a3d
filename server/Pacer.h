// Wakes paused work at its due time, from one thread: throttled answers pause their connection
// between pieces instead of holding an event loop asleep.
//
//   pacer.wakeAt(due, [connection] { MHD_resume_connection(connection); });
//
// After stop() every pending wake runs at once, and later ones run immediately, so nothing stays
// paused while the server shuts down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lumetta::server {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    Pacer();
    ~Pacer();
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    void wakeAt(Clock::time_point due, std::function<void()> wake);
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<Clock::time_point, std::function<void()>> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace lumetta::server
