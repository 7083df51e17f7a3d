// Keys and tokens never reach the console in the clear: the desktop's stand-in services print
// what they were asked, and these mask what must stay private.
//
//   maskSecret("AIzaSyD3x...");                           // "AI…(24)"
//   maskSecretsInUrl("https://x/cb#access_token=abc&user_id=5"); // "...access_token=a…(3)&user_id=5"
#pragma once

#include <string>

namespace platform::sdl {

// Keeps a short prefix and the length, enough to tell two keys apart, not to use one.
std::string maskSecret(const std::string& secret);
// Masks the values of query and fragment parameters whose names look secret
// (token, key, secret, password, sig, code).
std::string maskSecretsInUrl(const std::string& url);

} // namespace platform::sdl
