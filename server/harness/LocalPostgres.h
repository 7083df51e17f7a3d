// Debian's PostgreSQL in a temporary directory, on a free 127.0.0.1 port and a Unix socket in
// that directory, for the tests and benchmarks (not part of the server). PostgreSQL will not
// run as root, so as root it runs as an unprivileged system user (LUMETTA_PG_USER, default
// "lumetta-pg"; scripts/test.sh makes it).
//
//   if (auto why = LocalPostgres::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
//   LocalPostgres pg;
//   if (!pg.ready()) FAIL() << pg.errors();
//   pg.createDatabase("t1", &error);
//   settings.dbPath = pg.url("t1");  settings.dbPasswordFile = pg.passwordFile();
//   pg.stop(); pg.start();   // the database restarting under a running server
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "ChildProcess.h"

namespace lumetta::server {

class LocalPostgres {
public:
    struct Options {
        // Off for tests: fsync and synchronous commits cost time and prove nothing about the
        // server. On for the benchmark, whose SQLite runs sync every commit too.
        bool durable = false;
        unsigned maxConnections = 100;
    };

    // Empty when PostgreSQL can run here; otherwise one line saying what is missing.
    static std::string unavailableReason();

    LocalPostgres()
        : LocalPostgres(Options{})
    {
    }
    explicit LocalPostgres(Options options);
    ~LocalPostgres();   // stops it and removes its directory
    LocalPostgres(const LocalPostgres&) = delete;
    LocalPostgres& operator=(const LocalPostgres&) = delete;

    bool ready() const { return m_ready; }
    std::string errors() const;   // what initdb and the server wrote
    int port() const { return m_port; }

    // The connection string for one database, as the server takes it: no password in it.
    std::string url(const std::string& database) const;
    const std::string& password() const { return m_password; }
    std::filesystem::path passwordFile() const { return m_dir / "password"; }

    bool createDatabase(const std::string& name, std::string* error);
    // As the superuser over the Unix socket.
    bool execute(const std::string& database, const std::string& sql, std::string* error);

    // A fast shutdown (open connections are ended), and a start on the same port.
    bool stop();
    bool start();

private:
    bool waitUntilAccepting();

    Options m_options;
    std::string m_binDir;
    std::string m_user;   // empty: the caller's own
    std::filesystem::path m_dir;
    std::string m_password;
    int m_port = 0;
    bool m_ready = false;
    std::unique_ptr<ChildProcess> m_server;
};

} // namespace lumetta::server
