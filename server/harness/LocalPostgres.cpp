/*
 * Sets up a throwaway PostgreSQL cluster and controls its server process. The constructor makes a
 * temporary directory, writes a random password there, runs initdb and then tries ports until the
 * server answers; a step that fails returns early and leaves ready false. Administration goes
 * through the Unix socket in that directory, which needs no password, while the address from url()
 * is TCP and does. The port and data directory outlive stop(), so start() brings back the same
 * databases at the same address.
 */
#include "LocalPostgres.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <pwd.h>
#include <unistd.h>

#include <libpq-fe.h>

#include "LocalNginx.h"

namespace lumetta::server {

namespace fs = std::filesystem;

namespace {

// initdb makes this role the superuser; execute() and url() both connect as it.
constexpr const char* kRole = "lumetta";

// The newest Debian server there is, or the one LUMETTA_PG_BINDIR names.
std::string findBinDir()
{
    // A given directory without initdb counts as no server at all: there is no fallback to the
    // installed ones.
    if (const char* given = std::getenv("LUMETTA_PG_BINDIR"))
        return fs::exists(fs::path(given) / "initdb") ? given : "";
    // With the error code, a missing directory gives an empty loop instead of an exception.
    std::error_code ec;
    std::string best;
    int bestVersion = -1;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (!fs::exists(entry.path() / "bin" / "initdb") || !fs::exists(entry.path() / "bin" / "postgres"))
            continue;
        // Compared as numbers, since as text "9.6" would come after "15". Here they are 9 and 15,
        // and a name that is no number is 0.
        int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

std::string unprivilegedUser()
{
    // Empty means the caller's own user, which ChildProcess and chownTo() take as nothing to
    // change.
    if (::geteuid() != 0)
        return {};
    const char* given = std::getenv("LUMETTA_PG_USER");
    return given && *given ? given : "lumetta-pg";
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string randomPassword()
{
    std::random_device random;
    std::string text;
    // Letters and digits need no escaping in a password file or a connection string.
    for (int i = 0; i < 24; ++i)
        text.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36]);
    return text;
}

bool chownTo(const fs::path& path, const std::string& user)
{
    if (user.empty())
        return true;
    passwd* entry = ::getpwnam(user.c_str());
    return entry && ::chown(path.c_str(), entry->pw_uid, entry->pw_gid) == 0;
}

} // namespace

std::string LocalPostgres::unavailableReason()
{
    if (findBinDir().empty())
        return "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/install-deps.sh installs "
               "postgresql): its tests are skipped";
    // These checks matter to root alone; for another caller the user is empty and both are passed
    // over.
    if (auto user = unprivilegedUser(); !user.empty()) {
        if (!::getpwnam(user.c_str()))
            return "running as root, PostgreSQL needs the unprivileged user " + user
                + " (scripts/test.sh makes it): its tests are skipped";
        if (::access("/usr/bin/setpriv", X_OK) != 0)
            return "running as root, PostgreSQL needs /usr/bin/setpriv to run as " + user + ": its tests are skipped";
    }
    return {};
}

LocalPostgres::LocalPostgres(Options options)
    : m_options(options)
    , m_binDir(findBinDir())
    , m_user(unprivilegedUser())
{
    if (!unavailableReason().empty())
        return;
    // mkdtemp replaces the X's in place, so afterwards the string holds the real name. The
    // directory is open to its owner alone.
    std::string pattern = (fs::temp_directory_path() / "lumetta-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    // Set once the directory exists: the destructor removes whatever this names, also after a
    // setup that failed further on.
    m_dir = pattern;
    m_password = randomPassword();
    // Must be on disk before initdb reads it through --pwfile; the temporary stream is closed at
    // the end of this statement.
    std::ofstream(passwordFile()) << m_password << "\n";
    // As root, both were made by root, and the unprivileged user could not enter the directory to
    // run initdb.
    if (!chownTo(m_dir, m_user) || !chownTo(passwordFile(), m_user))
        return;
    const fs::path log = m_dir / "initdb.log";
    // "trust" lets the socket connections in without a password, while TCP clients must prove
    // theirs with SCRAM.
    if (runToEnd({m_binDir + "/initdb", "-D", (m_dir / "data").string(), "-U", kRole,
                  "--pwfile=" + passwordFile().string(), "--auth-local=trust", "--auth-host=scram-sha-256",
                  "-E", "UTF8", "--locale=C", "--no-sync"},
                 log, m_user)
        != 0)
        return;
    // The port is taken from a moment ago: another process may take it first, and then the
    // server fails to start; a few tries find one that stays free.
    for (int attempt = 0; attempt < 5 && !m_ready; ++attempt) {
        m_port = freeLoopbackPort();
        // PostgreSQL reads this file after postgresql.conf, so its values win. Truncating drops
        // the port of the previous attempt and keeps the owner initdb gave the file.
        std::ofstream conf(m_dir / "data" / "postgresql.auto.conf", std::ios::trunc);
        conf << "listen_addresses = '127.0.0.1'\n"
             << "port = " << m_port << "\n"
             << "unix_socket_directories = '" << m_dir.string() << "'\n"
             << "max_connections = " << m_options.maxConnections << "\n"
             << "shared_buffers = 32MB\n"
             << "fsync = " << (m_options.durable ? "on" : "off") << "\n"
             << "synchronous_commit = " << (m_options.durable ? "on" : "off") << "\n"
             << "full_page_writes = " << (m_options.durable ? "on" : "off") << "\n";
        // Flushes the settings before the server reads them.
        conf.close();
        m_ready = start();
    }
}

LocalPostgres::~LocalPostgres()
{
    // The server must have ended before its data directory is removed.
    stop();
    std::error_code ec;
    if (!m_dir.empty())
        fs::remove_all(m_dir, ec);
}

std::string LocalPostgres::errors() const
{
    return readAll(m_dir / "initdb.log") + readAll(m_dir / "postgres.log");
}

std::string LocalPostgres::url(const std::string& database) const
{
    return std::string("postgresql://") + kRole + "@127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

bool LocalPostgres::start()
{
    // A live server is kept as it is. One that has exited is replaced by a new process on the port
    // last written to the settings.
    if (m_server && m_server->running())
        return true;
    // SIGQUIT is an immediate shutdown: a test that dies takes its database with it.
    m_server = std::make_unique<ChildProcess>(std::vector<std::string>{m_binDir + "/postgres", "-D",
                                                                       (m_dir / "data").string()},
                                              m_dir / "postgres.log", SIGQUIT, m_user);
    return m_server->started() && waitUntilAccepting();
}

bool LocalPostgres::stop()
{
    if (!m_server)
        return true;
    // SIGINT is PostgreSQL's fast shutdown: open transactions are rolled back and clients
    // disconnected, where SIGTERM would wait for them to leave. After 30 seconds wait() uses
    // SIGKILL.
    m_server->kill(SIGINT);
    int status = m_server->wait(30);
    // With the pointer gone, a second stop() returns true at once.
    m_server.reset();
    return status >= 0;
}

bool LocalPostgres::waitUntilAccepting()
{
    // A host that begins with a slash is a socket directory to libpq, and the port picks the
    // socket file in it.
    const std::string admin = "host=" + m_dir.string() + " port=" + std::to_string(m_port) + " user=" + kRole
        + " dbname=postgres connect_timeout=2";
    for (int attempt = 0; attempt < 300; ++attempt) {
        // PQping needs no valid login. While the server is still starting up it reports a
        // rejection, and the loop goes on, for about 15 seconds of sleeps (300 times 50 ms).
        if (PQping(admin.c_str()) == PQPING_OK)
            return true;
        // A server that has exited, as with a taken port, fails at once, so the constructor can
        // try another port.
        if (!m_server->running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool LocalPostgres::execute(const std::string& database, const std::string& sql, std::string* error)
{
    const std::string admin = "host=" + m_dir.string() + " port=" + std::to_string(m_port) + " user=" + kRole
        + " dbname=" + database + " connect_timeout=5";
    PGconn* connection = PQconnectdb(admin.c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
        // Several statements in one string run as a single transaction unless they contain their
        // own BEGIN or COMMIT, and the result is that of the last one run.
        PGresult* result = PQexec(connection, sql.c_str());
        ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    // The message belongs to the connection, so it is copied before PQfinish frees it. PQfinish is
    // due after a failed connect too.
    if (!ok && error)
        *error = PQerrorMessage(connection);
    PQfinish(connection);
    return ok;
}

bool LocalPostgres::createDatabase(const std::string& name, std::string* error)
{
    // Sent to the "postgres" database, which initdb creates, as the new one cannot be connected to
    // yet. The quotes keep capitals in the name.
    return execute("postgres", "CREATE DATABASE \"" + name + "\"", error);
}

} // namespace lumetta::server
