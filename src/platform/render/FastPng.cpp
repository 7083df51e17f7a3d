/*
 * Compresses a surface into a PNG on several threads. writeFastPng() obtains RGBA32 pixels,
 * divides the rows among Slice records and has compressSlice() filter and deflate each; the
 * threads only read the shared pixels and each fills its own Slice. The results are then
 * concatenated in row order into a single IDAT chunk and written by writeChunk(). The order is
 * essential, because only the last slice ends the deflate stream.
 */
#include "platform/render/FastPng.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <zlib.h>

namespace platform::render {

namespace {

// The rows are cut into slices that are filtered and compressed on their own threads, each as a
// run of deflate blocks that ends on a byte boundary, then joined into one zlib stream: the
// pixels are the same as from any PNG writer, in a fraction of the time.
constexpr int kMinRowsPerSlice = 32;

// adler and rawBytes describe the filtered bytes before compression, which the zlib checksum
// covers. ok stays false until deflate has taken all input, so an early return counts as a
// failure.
struct Slice {
    int firstRow = 0, rowCount = 0;
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    std::size_t rawBytes = 0;
    bool ok = false;
};

// PNG and zlib store integers high byte first: 640 becomes 00 00 02 80.
void appendBigEndian(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Filter "up" (each byte minus the one above it) of RGB rows; the alpha of a screen is always opaque.
void compressSlice(const SDL_Surface* s, Slice& slice, bool last) {
    const int w = s->w;
    // One filter byte, then three bytes per pixel: a row of 100 pixels takes 301 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3 + 1;
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(slice.rowCount));
    for (int r = 0; r < slice.rowCount; ++r) {
        const int y = slice.firstRow + r;
        const auto* row = static_cast<const unsigned char*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
        // The row above may belong to another slice. It is read from the unfiltered source, so no
        // slice waits for another; only the image's first row has none and uses filter 0.
        const auto* above = y > 0 ? row - s->pitch : nullptr;
        unsigned char* out = raw.data() + rowBytes * static_cast<std::size_t>(r);
        *out++ = above ? 2 : 0;
        // Source pixels lie four bytes apart and output pixels three. Differences wrap modulo 256,
        // as the decoder's addition does: 10 below 250 is stored as 16, and 250 + 16 gives 10
        // again.
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<unsigned char>(row[x * 4 + k] - (above ? above[x * 4 + k] : 0));
            out += 3;
        }
    }
    slice.rawBytes = raw.size();
    slice.adler = adler32(1L, raw.data(), static_cast<uInt>(raw.size()));
    z_stream z{};
    // Raw deflate: the zlib header and checksum are written once for the joined stream.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // deflate is called once, without a loop, so the buffer must hold the whole result, including
    // the empty block a sync flush appends.
    slice.deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = slice.deflated.data();
    z.avail_out = static_cast<uInt>(slice.deflated.size());
    // Z_SYNC_FLUSH ends on a byte boundary without marking a final block, so the next slice's
    // blocks can follow directly. Z_FINISH sets that mark, after which a decoder reads no further
    // blocks.
    const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    slice.ok = last ? rc == Z_STREAM_END : (rc == Z_OK && z.avail_in == 0);
    slice.deflated.resize(slice.deflated.size() - z.avail_out);
    deflateEnd(&z);
}

bool writeChunk(std::FILE* file, const char type[4], const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> head;
    appendBigEndian(head, static_cast<std::uint32_t>(size));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    // The CRC covers type and data but not the length. For an empty chunk the call is skipped,
    // since crc32() with a null pointer returns its start value and would lose the type's part.
    if (size) crc = crc32(crc, data, static_cast<uInt>(size));
    std::vector<unsigned char> tail;
    appendBigEndian(tail, static_cast<std::uint32_t>(crc));
    return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
           (size == 0 || std::fwrite(data, 1, size, file) == size) &&
           std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}

// Closes the file on every return path. A destructor cannot report a failed write, so
// writeFastPng() flushes before it returns true.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

} // namespace

bool writeFastPng(SDL_Surface* source, const std::string& path) {
    if (!source || source->w <= 0 || source->h <= 0) return false;
    SDL_Surface* rgba = source->format->format == SDL_PIXELFORMAT_RGBA32
                            ? source
                            : SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    // Frees only a converted copy; a surface that already was RGBA32 remains the caller's.
    struct SurfaceOwner {
        SDL_Surface* s;
        bool owned;
        ~SurfaceOwner() {
            if (owned) SDL_FreeSurface(s);
        }
    } owner{rgba, rgba != source};

    // hardware_concurrency() may return 0 when the number is unknown; the clamp turns that into 1.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // With 8 threads, 1080 rows make 8 slices, 100 rows make 3, and 20 rows give 0, which is
    // raised to 1.
    const int count = std::max(1, std::min<int>(static_cast<int>(threads), rgba->h / kMinRowsPerSlice));
    std::vector<Slice> slices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Computing both ends from the same formula leaves no gap or overlap: 100 rows in 3 slices
        // start at 0, 33 and 66 and hold 33, 33 and 34.
        slices[i].firstRow = rgba->h * i / count;
        slices[i].rowCount = rgba->h * (i + 1) / count - slices[i].firstRow;
    }
    {
        // jthread joins when destroyed, so leaving this scope waits for the workers before their
        // slices are read. Slice 0 runs on the calling thread.
        std::vector<std::jthread> workers;
        for (int i = 1; i < count; ++i)
            workers.emplace_back([&, i] { compressSlice(rgba, slices[i], i == count - 1); });
        compressSlice(rgba, slices[0], count == 1);
    }

    std::vector<unsigned char> idat{0x78, 0x01}; // zlib header: deflate, 32 KiB window, fastest
    uLong adler = 1;
    for (const Slice& slice : slices) {
        if (!slice.ok) return false;
        idat.insert(idat.end(), slice.deflated.begin(), slice.deflated.end());
        // Combining needs the length of the second part and the slices in row order; the start
        // value 1 is the checksum of no bytes.
        adler = adler32_combine(adler, slice.adler, static_cast<z_off_t>(slice.rawBytes));
    }
    appendBigEndian(idat, static_cast<std::uint32_t>(adler));

    std::vector<unsigned char> ihdr;
    appendBigEndian(ihdr, static_cast<std::uint32_t>(rgba->w));
    appendBigEndian(ihdr, static_cast<std::uint32_t>(rgba->h));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, adaptive filters, no interlace

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    FileCloser closer{file};
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return std::fwrite(kSignature, 1, 8, file) == 8 && writeChunk(file, "IHDR", ihdr.data(), ihdr.size()) &&
           writeChunk(file, "IDAT", idat.data(), idat.size()) && writeChunk(file, "IEND", nullptr, 0) &&
           std::fflush(file) == 0;
}

} // namespace platform::render
