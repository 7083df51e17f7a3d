/*
 * Chooses the storage by the form of the database setting and hands it over ready for use, or null
 * with a reason.
 */
#include "OpenStorage.h"

#include "DatabaseUrl.h"
#include "PostgresStorage.h"
#include "SqliteStorage.h"

namespace lumetta::server {

std::unique_ptr<Storage> openStorage(const ServerSettings& settings,
                                     const std::function<void(const std::string&)>& log, std::string* error)
{
    if (!isPostgresUrl(settings.dbPath)) {
        auto storage = std::make_unique<SqliteStorage>();
        if (!storage->open(settings.dbPath, error))
            return nullptr;
        return storage;
    }
    auto target = postgresTarget(settings.dbPath, settings.dbPasswordFile, error);
    if (!target)
        return nullptr;
    // A first connection that fails is only logged, and error stays untouched. The pool tries
    // again whenever a request is lent a slot that has no connection.
    auto storage = std::make_unique<PostgresStorage>(
        PgPool::Options{.target = *target, .size = settings.dbPool, .connectTimeout = settings.dbConnectTimeout});
    std::string why;
    if (!storage->connect(&why))
        log("database " + describeDatabase(settings.dbPath) + " not reachable (" + why
            + "); posts are answered 503 until it is");
    return storage;
}

} // namespace lumetta::server
