#include "platform/PictureHeader.h"

#include <array>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads exactly `size` bytes at `offset`; false at the end of the file or on an error.
bool readAt(int fd, std::int64_t offset, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t bigEndian16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// The signature, then the first chunk, which must be IHDR.
bool readPng(int fd, PictureCheck& check) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::array<unsigned char, 24> head{};
    if (!readAt(fd, 0, head.data(), head.size())) return false;
    if (std::memcmp(head.data(), kSignature, 8) != 0) return false;
    if (bigEndian32(head.data() + 8) != 13 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) return false;
    const std::uint32_t w = bigEndian32(head.data() + 16), h = bigEndian32(head.data() + 20);
    // PNG sizes are at most 2^31 - 1; anything else is no PNG.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    check.format = PictureFormat::Png;
    check.width = static_cast<int>(w);
    check.height = static_cast<int>(h);
    return true;
}

// Start-of-frame markers: every SOFn but DHT (C4), JPG (C8) and DAC (CC).
bool isFrameMarker(unsigned char m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Real files carry a few dozen segments before their frame header; a file of tiny segments
// must not turn the walk into millions of reads.
constexpr int kMaxJpegSegments = 4096;

// Walks the segments from SOI to the first frame header; the decoder takes its size from there.
bool readJpeg(int fd, std::int64_t fileBytes, PictureCheck& check) {
    unsigned char soi[2];
    if (!readAt(fd, 0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return false;
    std::int64_t at = 2;
    for (int steps = 0; at + 4 <= fileBytes && steps < kMaxJpegSegments; ++steps) {
        unsigned char marker[2];
        if (!readAt(fd, at, marker, 2) || marker[0] != 0xFF) return false;
        if (marker[1] == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        const unsigned char m = marker[1];
        at += 2;
        // Markers that stand alone, without a length.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;
        if (m == 0xD8 || m == 0xD9 || m == 0xDA) return false; // no frame before the image data
        unsigned char length[2];
        if (!readAt(fd, at, length, 2)) return false;
        const std::uint16_t segment = bigEndian16(length);
        if (segment < 2) return false;
        if (isFrameMarker(m)) {
            unsigned char frame[5]; // precision, height, width
            if (segment < 7 || !readAt(fd, at + 2, frame, 5)) return false;
            const int h = bigEndian16(frame + 1), w = bigEndian16(frame + 3);
            // A height of 0 is given later in the data (DNL): no size known up front.
            if (w == 0 || h == 0) return false;
            check.format = PictureFormat::Jpeg;
            check.width = w;
            check.height = h;
            return true;
        }
        at += segment;
    }
    return false;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

PictureCheck checkPicture(const std::string& fullPath, const PictureBounds& bounds) {
    // Non-blocking, so a pipe in a picture's place cannot hold the frame; regular files ignore it.
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const PictureCheck check = checkPicture(fd, bounds);
    ::close(fd);
    return check;
}

PictureCheck checkPicture(int fd, const PictureBounds& bounds) {
    PictureCheck check;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return check;
    check.fileBytes = st.st_size;
    if (check.fileBytes > bounds.maxFileBytes) {
        check.verdict = PictureVerdict::TooManyBytes;
        return check;
    }
    const bool known = readPng(fd, check) || readJpeg(fd, check.fileBytes, check);
    if (!known) {
        check.verdict = PictureVerdict::NotAPicture;
        return check;
    }
    check.verdict = check.width > bounds.maxWidth || check.height > bounds.maxHeight ? PictureVerdict::TooManyPixels
                                                                                      : PictureVerdict::Fits;
    return check;
}

std::string refusalLine(const std::string& fullPath, const PictureCheck& check, const PictureBounds& bounds) {
    const std::string name = baseName(fullPath);
    switch (check.verdict) {
    case PictureVerdict::Fits:
    case PictureVerdict::Missing: return {};
    case PictureVerdict::NotAPicture: return "[UI] картинка отклонена: " + name + " не PNG и не JPEG";
    case PictureVerdict::TooManyBytes:
        return "[UI] картинка отклонена: " + name + " (" + std::to_string(check.fileBytes) + " байт, предел " +
               std::to_string(bounds.maxFileBytes) + ")";
    case PictureVerdict::TooManyPixels:
        return "[UI] картинка отклонена: " + name + " (" + std::to_string(check.width) + "x" +
               std::to_string(check.height) + " пикселей, предел " + std::to_string(bounds.maxWidth) + "x" +
               std::to_string(bounds.maxHeight) + ")";
    }
    return {};
}

} // namespace platform
