// Whether an MP4's index (its "moov" box) comes before its media data ("mdat"), so a player can
// start before the whole file has arrived. ffprobe does not tell; the top-level boxes do.
//
//   if (indexFirst("video.mp4") != IndexPlace::First) problem("the index is at the end");
#pragma once

#include <filesystem>

namespace lumetta::studio {

enum class IndexPlace { First, Last, Unreadable };

IndexPlace indexFirst(const std::filesystem::path& mp4);

} // namespace lumetta::studio
