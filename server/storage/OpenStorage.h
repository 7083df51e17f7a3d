// The storage the --db setting names: a SQLite file, or a PostgreSQL database shared with other
// instances. A PostgreSQL database that is down at start is no reason not to start: posts are
// answered 503 until it is back.
//
//   std::string error;
//   auto storage = openStorage(settings, [&](const std::string& line) { log(line); }, &error);
//   if (!storage) fail(error);   // a file that cannot be opened, a bad connection string
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ServerSettings.h"
#include "Storage.h"

namespace lumetta::server {

std::unique_ptr<Storage> openStorage(const ServerSettings& settings,
                                     const std::function<void(const std::string&)>& log, std::string* error);

} // namespace lumetta::server
