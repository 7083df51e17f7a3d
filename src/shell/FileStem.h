// The file-name stem of an episode id: the part before ".ru.mp4", ".ru.thumbnail.png" and the
// others. Letters, digits, "_", "." and "-" stay as they are; every other byte (a separator,
// "%", a space, each byte of a non-ASCII letter) is written "%XX" with upper-case hex, and the
// ids "." and ".." are written "%2E" and "%2E%2E". So the ids of earlier versions keep their
// file names, nothing in a stem can leave the documents directory, and each stem has one id.
//
//   fileStem("ep 8")       // "ep%208"
//   idOfStem("ep%208")     // "ep 8"
//   idOfStem("ep%2f8")     // none: not the way fileStem writes it
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetta {

std::string fileStem(std::string_view id);
// The id whose stem this is; none unless fileStem of that id gives back exactly this stem.
std::optional<std::string> idOfStem(std::string_view stem);

} // namespace lumetta
