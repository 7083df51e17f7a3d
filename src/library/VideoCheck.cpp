/*
 * Tests a finished download from the plainest evidence to the strongest and returns the first
 * failure as a console line, with the byte counts where sizes differ.
 */
#include "library/VideoCheck.h"

namespace lumetta {

std::optional<std::string> videoProblem(const VideoArrival& arrival, const std::string& id, const VideoExpected& expected) {
    const auto sizes = [](std::int64_t got, std::int64_t want) {
        return " (" + std::to_string(got) + " из " + std::to_string(want) + ")";
    };
    if (arrival.fileBytes <= 0) return "видео пришло пустым: " + id;
    if (arrival.announced >= 0 && arrival.fileBytes != arrival.announced)
        return "размер видео не совпал с ожидаемым: " + id + sizes(arrival.fileBytes, arrival.announced);
    // This also catches a complete transfer of another file: 100 bytes announced and 100 received
    // pass above, but a catalogue size of 120 gives "(100 из 120)".
    if (expected.size_bytes && arrival.fileBytes != *expected.size_bytes)
        return "размер видео не совпал с каталогом: " + id + sizes(arrival.fileBytes, *expected.size_bytes);
    // An answer that ends where the connection closes cannot tell its end from a cut.
    if (arrival.announced < 0 && !arrival.endKnown && !expected.size_bytes && !expected.sha256)
        return "конец видео не отмечен сервером, целым его не признать: " + id;
    if (expected.sha256) {
        // A hash that was never computed is a failure, not a skipped check.
        if (arrival.sha256.empty()) return "хеш видео не посчитан: " + id;
        if (arrival.sha256 != *expected.sha256) return "хеш видео не совпал с каталогом: " + id;
    }
    return std::nullopt;
}

} // namespace lumetta
