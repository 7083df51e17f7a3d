// Open connections per client address, under a cap. A place is taken when a connection is
// accepted and given back the moment its socket is closed, so the count is of connections that
// are open now, never of ones the client has already closed.
//
//   if (!counts.tryAdd(peer)) refuse(503);
//   ...
//   counts.remove(peer);   // as the connection's socket is closed
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace lumetta::server::http {

class AddressCounts {
public:
    explicit AddressCounts(unsigned cap)
        : m_cap(cap)
    {
    }

    unsigned cap() const { return m_cap; }
    // False, counting nothing, when the address holds its cap already.
    bool tryAdd(const std::string& address);
    void remove(const std::string& address);
    unsigned count(const std::string& address) const;

private:
    const unsigned m_cap;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, unsigned> m_open;
};

} // namespace lumetta::server::http
