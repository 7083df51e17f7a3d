// The answer to a GET or HEAD of one file: its validators, the conditional request they decide
// (304, 412), a single byte range (206, 416) unless If-Range no longer holds, and the body from
// the small-file cache or from the open file.
//
//   return fileAnswer(request, store.root() / "catalogue.json", {.type = "application/json", .cache = &cache});
//   return memoryAnswer(request, composed, validators, "application/json");
//
// A file that is missing, or not a regular file, is a 404.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "SmallFileCache.h"
#include "Validators.h"

namespace lumetta::server::http {

struct FileAnswerOptions {
    std::string_view type;
    uint64_t rate = 0;                 // bytes per second; a paced answer is always sent from the file
    SmallFileCache* cache = nullptr;
};

HttpResponse fileAnswer(const HttpRequest& request, const std::string& path, const FileAnswerOptions& options);

// The same for bytes held in memory (an answer the server composes), under validators of their own.
HttpResponse memoryAnswer(const HttpRequest& request, std::shared_ptr<const std::string> bytes,
                          const Validators& validators, std::string_view type);

} // namespace lumetta::server::http
