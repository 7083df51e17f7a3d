#include "platform/net/WriteBehind.h"

#include <fcntl.h>

namespace platform::net {

void WriteBehind::wrote(std::int64_t end) {
    if (m_fd < 0 || m_unsupported || end - m_startedTo < m_window) return;
    // SYNC_FILE_RANGE_WRITE only queues the pages for writing; it neither waits for them nor
    // makes them durable (no metadata, no cache flush): that stays the final fsync's job.
    if (::sync_file_range(m_fd, m_startedTo, end - m_startedTo, SYNC_FILE_RANGE_WRITE) != 0) m_unsupported = true;
    m_startedTo = end;
}

} // namespace platform::net
