// Debian's nginx serving an exported tree on 127.0.0.1, in the foreground, as the current user,
// with everything it writes under one prefix folder. Used by the static-export test and the
// server benchmark, which compare it with lumetta-server.
//
//   LocalNginx nginx(tree, prefix);
//   if (!nginx.ready()) std::cerr << nginx.errors();
//   httplib::Client c("127.0.0.1", nginx.port());
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <sys/types.h>

namespace lumetta::server {

// A port on 127.0.0.1 that was free a moment ago (0 when none could be had).
int freeLoopbackPort();

class LocalNginx {
public:
    // Fills the config template (@ROOT@, @PREFIX@, @LISTEN@, and any further placeholders given,
    // such as {"@CERT@", path} or {"@WORKERS@", "4"}; unless given, @WORKERS@ is 1, @USER@ the
    // calling user and @ACCESS_LOG@ a file in the prefix) and starts nginx on a free port.
    LocalNginx(const std::filesystem::path& root, const std::filesystem::path& prefix,
               const std::string& binary = "/usr/sbin/nginx",
               const std::string& configTemplate = LUMETTA_NGINX_TEMPLATE,
               const std::map<std::string, std::string>& placeholders = {});
    ~LocalNginx(); // stops it
    LocalNginx(const LocalNginx&) = delete;
    LocalNginx& operator=(const LocalNginx&) = delete;

    // Waits, for five seconds at the most, until the port takes connections.
    bool ready() const;
    int port() const { return m_port; }
    std::string errors() const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::filesystem::path m_errorLog;
};

} // namespace lumetta::server
