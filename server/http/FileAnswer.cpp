#include "FileAnswer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ByteRange.h"
#include "Validators.h"

namespace lumetta::server::http {

namespace {

void addValidators(HttpResponse& response, const Validators& validators)
{
    response.headers.emplace_back("ETag", validators.etag);
    response.headers.emplace_back("Last-Modified", validators.lastModified);
}

// The answer once the body's validators and size are known: conditional requests, the range,
// and the body from memory or from the open file.
HttpResponse answerOf(const HttpRequest& request, const Validators& validators, uint64_t size,
                      std::shared_ptr<const std::string> bytes, FileHandle file, const FileAnswerOptions& options)
{
    switch (checkPreconditions(request, validators)) {
    case Precondition::NotModified: {
        HttpResponse notModified;
        notModified.status = 304;
        addValidators(notModified, validators);
        return notModified;
    }
    case Precondition::Failed:
        return HttpResponse::error(412, "precondition failed");
    case Precondition::Proceed:
        break;
    }

    RangeAnswer range{RangeKind::Whole, 0, size};
    // A range means nothing to HEAD (RFC 9110 14.2), and If-Range that no longer holds asks for
    // the whole file.
    if (request.method == "GET")
        if (auto field = request.header("Range"); field && ifRangeHolds(request, validators))
            range = resolveRange(*field, size);
    HttpResponse response;
    if (range.kind != RangeKind::Unsatisfiable)
        response.headers.emplace_back("Content-Type", std::string(options.type));
    addValidators(response, validators);
    response.headers.emplace_back("Accept-Ranges", "bytes");
    if (range.kind == RangeKind::Unsatisfiable) {
        response.status = 416;
        response.headers.emplace_back("Content-Range", contentRangeField(range, size));
        return response;
    }
    if (range.kind == RangeKind::Partial) {
        response.status = 206;
        response.headers.emplace_back("Content-Range", contentRangeField(range, size));
    }
    response.offset = range.first;
    response.length = range.length;
    if (bytes) {
        response.bytes = std::move(bytes);
    } else {
        response.file = std::move(file);
        response.rate = options.rate;
    }
    return response;
}

} // namespace

HttpResponse fileAnswer(const HttpRequest& request, const std::string& path, const FileAnswerOptions& options)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return HttpResponse::error(404, "not found");

    std::shared_ptr<const std::string> bytes;
    FileHandle file;
    if (options.cache && options.rate == 0)
        bytes = options.cache->bytesOf(path, info);
    if (!bytes) {
        // The validators come from the descriptor's own stat, so that they describe the bytes sent
        // even when the file is replaced meanwhile.
        file = FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
            return HttpResponse::error(404, "not found");
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    return answerOf(request, validatorsFor(info.st_mtim.tv_sec, size), size, std::move(bytes), std::move(file), options);
}

HttpResponse memoryAnswer(const HttpRequest& request, std::shared_ptr<const std::string> bytes,
                          const Validators& validators, std::string_view type)
{
    const uint64_t size = bytes->size();
    return answerOf(request, validators, size, std::move(bytes), FileHandle(), {.type = type});
}

} // namespace lumetta::server::http
