// A picture file of any content, as a server could send it: the header is judged without a
// crash or a long walk, and a picture judged to fit is never larger than the bounds.
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const platform::PictureBounds bounds{.maxWidth = 4096, .maxHeight = 4096, .maxFileBytes = 1 << 20};
    const auto check = platform::checkPicture(fd, bounds);
    ::close(fd);
    if (check.verdict == platform::PictureVerdict::Fits &&
        (check.width <= 0 || check.height <= 0 || check.width > bounds.maxWidth || check.height > bounds.maxHeight))
        __builtin_trap();
    return 0;
}
