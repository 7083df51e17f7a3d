/*
 * Walks the top-level boxes from header to header, without reading their contents, until it meets
 * "moov" or "mdat"; whichever comes first is the answer. A file that ends or stops making sense
 * before either is Unreadable.
 */
#include "Mp4Layout.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace lumetta::studio {

IndexPlace indexFirst(const std::filesystem::path& mp4)
{
    std::ifstream in(mp4, std::ios::binary);
    if (!in)
        return IndexPlace::Unreadable;
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = static_cast<uint64_t>(in.tellg());
    uint64_t offset = 0;
    // A real file has a handful of top-level boxes; a hostile one is not walked for ever.
    for (int box = 0; box < 10000 && offset + 8 <= fileSize; ++box) {
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char*>(header), 8))
            return IndexPlace::Unreadable;
        // Sizes are big-endian and include the header. A size of 1 means a 64-bit size follows the
        // type; 0 means the box runs to the end of the file.
        uint64_t size = (uint64_t(header[0]) << 24) | (uint64_t(header[1]) << 16) | (uint64_t(header[2]) << 8) | header[3];
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8))
                return IndexPlace::Unreadable;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | header[i];
        } else if (size == 0) {
            size = fileSize - offset;
        }
        if (std::memcmp(header + 4, "moov", 4) == 0)
            return IndexPlace::First;
        if (std::memcmp(header + 4, "mdat", 4) == 0)
            return IndexPlace::Last;
        // A size below 8 would not even step over its own header. Comparing with the bytes left
        // avoids the overflow that offset + size could have.
        if (size < 8 || size > fileSize - offset)
            return IndexPlace::Unreadable;
        offset += size;
    }
    return IndexPlace::Unreadable;
}

} // namespace lumetta::studio
