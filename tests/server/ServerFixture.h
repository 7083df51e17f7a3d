// A small content directory written by the test, and lumetta-server running on it in-process on
// a free 127.0.0.1 port, with its own temporary database: a SQLite file, or a database of its
// own in a PostgreSQL that the test process starts once.
//
//   ServerFixture f;                     // or ServerFixture f({.rate = 100000, .backend = Backend::Postgres});
//   auto res = f.client().Get("/lumetta/");
//   f.readBack().analyticsCount(...);     // what was stored, as a fresh server would read it
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <stdexcept>

#include <sqlite3.h>
#include <stdlib.h>

#include <httplib.h>

#include "LocalPostgres.h"
#include "LumettaServer.h"
#include "OpenStorage.h"
#include "ServerSettings.h"
#include "SqliteStorage.h"

namespace lumetta::server::testing {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "lumetta-server-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Bytes that differ at every offset's neighbourhood, so a misplaced range shows.
inline std::string patternBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x & 0xff);
    }
    return bytes;
}

struct Fixture {
    static constexpr size_t kVideoSize = 200 * 1000;
};

enum class Backend { Sqlite, Postgres };

inline std::string backendName(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }

// For INSTANTIATE_TEST_SUITE_P(..., ::testing::Values(Backend::Sqlite, Backend::Postgres), backendParamName).
template <class Info>
std::string backendParamName(const Info& info)
{
    return backendName(info.param);
}

// One PostgreSQL for all the fixtures of a test process, each of which takes a database of its
// own; none (with the reason) where it cannot run.
inline LocalPostgres* sharedPostgres(std::string* skip, std::string* error)
{
    static const std::string unavailable = LocalPostgres::unavailableReason();
    if (!unavailable.empty()) {
        *skip = unavailable;
        return nullptr;
    }
    static std::unique_ptr<LocalPostgres> postgres = std::make_unique<LocalPostgres>();
    if (!postgres->ready()) {
        *error = "PostgreSQL did not start: " + postgres->errors();
        return nullptr;
    }
    return postgres.get();
}

class ServerFixture {
public:
    struct Options {
        uint64_t rate = 0;
        unsigned perAddress = 64;
        unsigned idleTimeout = 30;
        unsigned requestDeadline = 30;
        unsigned maxConnections = 4096;
        Backend backend = Backend::Sqlite;
    };

    ServerFixture()
        : ServerFixture(Options{})
    {
    }

    explicit ServerFixture(Options options)
    {
        content = m_dir.path() / "content";
        writeContent();
        settings.port = 0;
        settings.bind = "127.0.0.1";
        settings.contentDir = content.string();
        settings.dbPath = (m_dir.path() / "server.db").string();
        settings.appKey = kAppKey;
        settings.rate = options.rate;
        settings.perAddress = options.perAddress;
        settings.idleTimeout = options.idleTimeout;
        settings.requestDeadline = options.requestDeadline;
        settings.maxConnections = options.maxConnections;
        settings.threads = 2;
        settings.admobUnit = "0123456789abcde";
        if (options.backend == Backend::Postgres && !usePostgres())
            return;
        m_server = std::make_unique<LumettaServer>(settings, m_log);
        m_open = m_server->open(&m_error);
        if (m_open)
            m_thread = std::thread([this] { m_server->serve(); });
    }

    ~ServerFixture() { stop(); }

    void stop()
    {
        if (m_server && m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    bool running() const { return m_open; }
    // Why the backend cannot be had here (the test is skipped), or why the server did not open.
    const std::string& skipReason() const { return m_skip; }
    const std::string& error() const { return m_error; }
    LocalPostgres* postgres() const { return m_postgres; }
    const std::string& databaseName() const { return m_database; }

    // The database as a new server would read it; for SQLite only once stop() has run.
    Storage& readBack()
    {
        if (!m_readBack) {
            std::string error;
            m_readBack = openStorage(settings, [](const std::string&) {}, &error);
            if (!m_readBack)
                throw std::runtime_error("cannot read the database back: " + error);
        }
        return *m_readBack;
    }

    // Makes every commit of the server fail (as a disk that fills while the log is written) or
    // work again.
    bool refuseCommits(bool refuse, std::string* error = nullptr)
    {
        if (!m_postgres) {
            auto* sqlite = dynamic_cast<SqliteStorage*>(&m_server->storage());
            if (!sqlite)
                return false;
            auto lock = sqlite->database().lock();
            // A commit hook that says no turns the COMMIT into a rollback.
            int (*sayNo)(void*) = [](void*) { return 1; };
            sqlite3_commit_hook(sqlite->database().handle(), refuse ? sayNo : nullptr, nullptr);
            return true;
        }
        // A deferred constraint trigger runs at COMMIT, so every statement before it succeeds.
        const char* sql = refuse
            ? "CREATE OR REPLACE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS "
              "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$;"
              "CREATE CONSTRAINT TRIGGER refuse_analytics AFTER INSERT OR UPDATE ON analytics "
              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit();"
              "CREATE CONSTRAINT TRIGGER refuse_devices AFTER INSERT OR UPDATE ON devices_android "
              "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit();"
            : "DROP TRIGGER refuse_analytics ON analytics; DROP TRIGGER refuse_devices ON devices_android;";
        return m_postgres->execute(m_database, sql, error);
    }
    LumettaServer& server() { return *m_server; }
    int port() const { return m_server->port(); }
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port());
        c.set_read_timeout(20, 0);
        return c;
    }
    // Only complete once stop() has run: the log line follows the answer.
    std::string log() const { return m_log.str(); }
    const fs::path& dir() const { return m_dir.path(); }

    static constexpr const char* kAppKey = "TestKey0123456789abcdefghijklmno";

    fs::path content;
    ServerSettings settings;

private:
    void writeContent()
    {
        // As the studio writes it: each item with its video's size and SHA-256, so it is answered as stored.
        writeFile(content / "catalogue.json",
                  R"([{"id":"lost_lamp","language":"ru","device":"iPad","pk":7,"title":"Пропавшая лампа","description":"Лампа пропала.",)"
                  R"("size_bytes":200000,"sha256":"eef188d7f07af2ab8c54ce243ad5f2cd70b0aa34371609d5d081db9c689a5bc8"},)"
                  R"({"id":"lost_lamp","language":"ru","device":"iPhone","pk":"p7","title":"Пропавшая лампа","description":"Лампа пропала.",)"
                  R"("size_bytes":1000,"sha256":"1029ab5e365b0ac10d5d76074a4df3d606c7ad79f2783e585e398ee20b07cea1"}])");
        for (const char* pk : {"7", "p7"}) {
            writeFile(content / "episodes" / pk / "thumbnail.png", "\x89PNG thumb " + std::string(pk));
            writeFile(content / "episodes" / pk / "screenshot.png", "\x89PNG screen " + std::string(pk));
        }
        writeFile(content / "episodes" / "7" / "video.mp4", patternBytes(Fixture::kVideoSize, 7));
        writeFile(content / "episodes" / "p7" / "video.mp4", patternBytes(1000, 8));
        writeFile(content / "ads.json", R"([{"name":"Качай","text":"Текст","url":"https://example.invalid/app"}])");
        writeFile(content / "moregames.json",
                  R"([{"pk":"11","url":"https://example.invalid/a","device":"iphonehorizontal"},)"
                  R"({"pk":21,"url":"https://example.invalid/b","device":"iphonevertical"}])");
        writeFile(content / "moregames" / "11.png", "\x89PNG game 11");
        writeFile(content / "moregames" / "21.png", "\x89PNG game 21");
        // Something outside the content directory that no request may reach.
        writeFile(m_dir.path() / "secret" / "video.mp4", "secret");
        writeFile(m_dir.path() / "secret.png", "secret");
    }

    bool usePostgres()
    {
        m_postgres = sharedPostgres(&m_skip, &m_error);
        if (!m_postgres)
            return false;
        static int databases = 0;
        m_database = "lumetta_test_" + std::to_string(++databases);
        if (!m_postgres->createDatabase(m_database, &m_error)) {
            m_postgres = nullptr;
            return false;
        }
        settings.dbPath = m_postgres->url(m_database);
        settings.dbPasswordFile = m_postgres->passwordFile().string();
        return true;
    }

    TempDir m_dir;
    std::ostringstream m_log;
    std::string m_skip, m_error, m_database;
    LocalPostgres* m_postgres = nullptr;
    std::unique_ptr<Storage> m_readBack;
    std::unique_ptr<LumettaServer> m_server;
    std::thread m_thread;
    bool m_open = false;
};

} // namespace lumetta::server::testing
