// PNG files written for speed rather than size (8-bit RGB: a screen is always opaque): the driver's screenshots are looked at and
// compared, never shipped, and the default compression spends most of a screenshot's time.
// The pixels are the same as any PNG writer's.
#pragma once

#include <string>

#include <SDL.h>

namespace platform::render {

// An RGBA32 (or any 32-bit) surface as an 8-bit RGBA PNG; false when the file cannot be written.
bool writeFastPng(SDL_Surface* surface, const std::string& path);

} // namespace platform::render
