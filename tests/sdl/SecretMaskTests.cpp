/*
 * Checks that a masked secret shows a short prefix and its length, and that in a URL just the
 * secret parameters are masked, in the fragment as well as in the query.
 */
#include <gtest/gtest.h>

#include "platform/sdl/SecretMask.h"

using platform::sdl::maskSecret;
using platform::sdl::maskSecretsInUrl;

TEST(SecretMask, KeysKeepOnlyAPrefixAndTheirLength) {
    // Of 21 characters two are shown; the three-character key below shows only one.
    EXPECT_EQ(maskSecret("ca-app-pub-1234567890"), "ca…(21)");
    EXPECT_EQ(maskSecret("abc"), "a…(3)");
    EXPECT_EQ(maskSecret(""), "");
}

TEST(SecretMask, SecretParametersOfAnAddressAreMaskedOthersKept) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"https://oauth.example/blank.html#access_token=abcdef123456&expires_in=0&user_id=5",
         "https://oauth.example/blank.html#access_token=ab…(12)&expires_in=0&user_id=5"},
        {"https://x.example/p?client_id=42&api_key=s3cr3t", "https://x.example/p?client_id=42&api_key=s…(6)"},
        {"https://x.example/plain", "https://x.example/plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(maskSecretsInUrl(c.url), c.shown);
}
