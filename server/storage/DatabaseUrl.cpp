/*
 * Decides whether the database setting is a PostgreSQL URL, splits the password from it, and
 * renders it for messages. postgresTarget() and describeDatabase() both rely on libpq's own
 * parser, so they see the same options as the later connection does. Error texts name the database
 * only through describeDatabase(), which picks out user, host, port and database name.
 */
#include "DatabaseUrl.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include <libpq-fe.h>

namespace lumetta::server {

namespace {

// The options libpq reads from a connection string, by keyword; none when it cannot read it.
std::optional<std::map<std::string, std::string>> parseOptions(const std::string& url)
{
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(url.c_str(), &error),
                                                                        PQconninfoFree);
    // libpq's message may quote the string, and with it a password: it is not passed on.
    if (error)
        PQfreemem(error);
    if (!options)
        return std::nullopt;
    std::map<std::string, std::string> values;
    // An entry without a keyword ends libpq's array. Unset and empty options are left out, so
    // "?password=" counts as no password.
    for (auto* option = options.get(); option->keyword; ++option)
        if (option->val && *option->val)
            values[option->keyword] = option->val;
    return values;
}

std::optional<std::string> readPassword(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) {
        // One byte more than allowed is asked for: 4097 bytes read means too long, while a file of
        // exactly 4096 passes.
        text.resize(kMaxPasswordFile + 1);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
    }
    // A file shorter than the buffer sets both the fail and the end-of-file state, which is the
    // normal case. Failure without end-of-file means the file did not open or could not be read.
    if (!in && !in.eof()) {
        if (error)
            *error = "cannot read the database password file " + path;
        return std::nullopt;
    }
    if (text.size() > kMaxPasswordFile) {
        if (error)
            *error = "the database password file " + path + " is longer than " + std::to_string(kMaxPasswordFile)
                + " bytes";
        return std::nullopt;
    }
    // The first line, as an editor or `echo` leaves it.
    text = text.substr(0, text.find_first_of("\r\n"));
    // A file that starts with a line break ends here too, whatever its later lines hold.
    if (text.empty()) {
        if (error)
            *error = "the database password file " + path + " is empty";
        return std::nullopt;
    }
    return text;
}

} // namespace

bool isPostgresUrl(const std::string& db)
{
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::optional<PostgresTarget> postgresTarget(const std::string& url, const std::string& passwordFile,
                                             std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::optional<PostgresTarget>();
    };
    auto options = parseOptions(url);
    if (!options)
        return fail("cannot read the database connection string " + describeDatabase(url));
    // The parser reports a password under this key whether it stood before the host or among the
    // query parameters. It adds no defaults, so only what the string itself holds is refused.
    if (options->count("password"))
        return fail("the database connection string " + describeDatabase(url)
                    + " holds a password; give it in --db-password-file or " + kDatabasePasswordVariable
                    + " instead");
    PostgresTarget target{url, {}};
    // A password file takes precedence over the environment, and one that cannot be used is an
    // error rather than a reason to try the variable.
    if (!passwordFile.empty()) {
        auto password = readPassword(passwordFile, error);
        if (!password)
            return std::nullopt;
        target.password = *password;
    } else if (const char* fromEnvironment = std::getenv(kDatabasePasswordVariable)) {
        target.password = fromEnvironment;
    }
    return target;
}

std::string describeDatabase(const std::string& db)
{
    if (!isPostgresUrl(db))
        return db;
    auto options = parseOptions(db);
    // The string itself is withheld here, since an unparsed one may still contain a password.
    if (!options)
        return "postgresql://(unreadable connection string)";
    auto value = [&](const char* name) {
        auto it = options->find(name);
        return it == options->end() ? std::string() : it->second;
    };
    std::string shown = "postgresql://";
    if (auto user = value("user"); !user.empty())
        shown += user + "@";
    shown += value("host");
    if (auto port = value("port"); !port.empty())
        shown += ":" + port;
    return shown + "/" + value("dbname");
}

} // namespace lumetta::server
