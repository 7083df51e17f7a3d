#include "AddressCounts.h"

namespace lumetta::server::http {

bool AddressCounts::tryAdd(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    unsigned& open = m_open[address];
    if (open >= m_cap) {
        if (open == 0)
            m_open.erase(address);
        return false;
    }
    ++open;
    return true;
}

void AddressCounts::remove(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(address);
    if (it == m_open.end())
        return;
    // An address with nothing open leaves the map, which so holds no more entries than there are
    // open connections.
    if (--it->second == 0)
        m_open.erase(it);
}

unsigned AddressCounts::count(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(address);
    return it == m_open.end() ? 0 : it->second;
}

} // namespace lumetta::server::http
