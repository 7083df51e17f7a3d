// The answer to a GET or HEAD of one file: its validators, the conditional request they decide
// (304, 412), a single byte range (206, 416) unless If-Range no longer holds, and the body from
// the small-file cache or from the open file.
//
//   return fileAnswer(request, store.root() / "catalogue.json", {.type = "application/json", .cache = &cache});
//
// A file that is missing, or not a regular file, is a 404.
#pragma once

#include <string>
#include <string_view>

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "SmallFileCache.h"

namespace lumetta::server::http {

struct FileAnswerOptions {
    std::string_view type;
    uint64_t rate = 0;                 // bytes per second; a paced answer is always sent from the file
    SmallFileCache* cache = nullptr;
};

HttpResponse fileAnswer(const HttpRequest& request, const std::string& path, const FileAnswerOptions& options);

} // namespace lumetta::server::http
