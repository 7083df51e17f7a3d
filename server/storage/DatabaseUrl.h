// What the --db setting names, and how it may be shown: a SQLite file, or a PostgreSQL
// connection string whose password comes from a file or the environment and is never shown.
//
//   if (isPostgresUrl(settings.dbPath)) {
//       auto target = postgresTarget(settings.dbPath, settings.dbPasswordFile, &error);
//       log("db " + describeDatabase(settings.dbPath));   // postgresql://lumetta@db1:5432/lumetta
//   }
#pragma once

#include <optional>
#include <string>

namespace lumetta::server {

// The environment variable read for the password when no password file is given.
constexpr const char* kDatabasePasswordVariable = "LUMETTA_DB_PASSWORD";
// A password file longer than this is not a password file.
constexpr size_t kMaxPasswordFile = 4096;

bool isPostgresUrl(const std::string& db);

struct PostgresTarget {
    std::string url;        // as given: it holds no password
    std::string password;   // empty: libpq's own sources (~/.pgpass, PGPASSFILE) or none
};

// None, with a reason that shows no secret, when the connection string cannot be read or holds
// a password, or when the password file cannot be read.
std::optional<PostgresTarget> postgresTarget(const std::string& url, const std::string& passwordFile,
                                             std::string* error);

// The file path as given, or "postgresql://user@host:port/dbname" without any password or
// other option, whatever the setting holds.
std::string describeDatabase(const std::string& db);

} // namespace lumetta::server
