// Which links from a server's list the system may be asked to open, and how a refused one is
// shown on the console.
#include <gtest/gtest.h>

#include "shell/SafeLink.h"

namespace {

using lumetta::isOpenableLink;
using lumetta::printableLink;

// Checks both sides of handling a link: isOpenableLink decides whether it may be opened, and
// printableLink makes a form fit for one console line. The two are independent, so a refused link
// such as the javascript one still prints unchanged.
TEST(SafeLink, OnlyWebAndStoreLinksOpen) {
    struct Case {
        const char* link;
        bool openable;
    };
    // The scheme is matched without regard to case, and something must follow "//". A space,
    // newline or DEL anywhere refuses the whole link, even behind an accepted scheme.
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.quillaby.grombuli", true},
        {"http://example.org/", true},
        {"market://details?id=com.quillaby.grombuli", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"javascript:alert(1)", false},
        {"JavaScript://%0aalert(1)", false},
        {"file:///etc/passwd", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"lumetta://open", false},
        {"data:text/html,<b>x</b>", false},
        {"//example.org/", false},
        {"https:", false},
        {"https://", false},
        {"", false},
        {" https://example.org/", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n[Admob] forged line", false},
        {"https://example.org/\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOpenableLink(c.link), c.openable) << c.link;
}

TEST(SafeLink, PrintableFormHidesControlBytesAndCutsLongLinks) {
    EXPECT_EQ(printableLink("javascript:alert(1)"), "javascript:alert(1)");
    // Each byte outside printable ASCII becomes one question mark, so the two-byte letter at the
    // end gives two.
    EXPECT_EQ(printableLink("a\nb\tc\xd0\x96"), "a?b?c??");
    const std::string longLink = "https://example.org/" + std::string(500, 'x');
    const std::string shown = printableLink(longLink);
    // The link is 20 + 500 = 520 bytes; its first 200 are kept and three dots added, which makes
    // 203.
    EXPECT_EQ(shown.size(), 203u);
    EXPECT_EQ(shown.substr(200), "...");
}

} // namespace
