// test-labels: platform-module
#include "platform/ie/ComServer.h"

#include <gtest/gtest.h>

TEST(PrivilegedUrl, OnlyTheProductsOwnHostsArePrivileged)
{
    struct Case {
        const char* url;
        bool privileged;
    };
    const Case cases[] = {
        {"http://tesvara.com/", true},
        {"https://tesvara.com", true},
        {"http://halvoran.com/page?x=1#top", true},
        {"https://www.tesvara.com/launch", true},
        {"https://a.b.halvoran.com/", true},
        {"HTTPS://WWW.TesVara.COM/", true},
        {"http://tesvara.com?q", true},
        // Look-alikes.
        {"http://tesvara.com.evil.net/", false},
        {"http://tesvara.co.com/", false},
        {"http://tesvara.com.com/", false},
        {"http://www.halvoran.co.com/", false},
        {"http://notesvara.com/", false},
        {"http://evil-tesvara.com/", false},
        {"http://tesvara.net/", false},
        {"http://tesvara.com./", false},
        {"http://.tesvara.com/", false},
        {"http://evil..tesvara.com/", false},
        {"http://evil.net\\.tesvara.com/", false},
        {"http://evil.net%2Etesvara.com/", false},
        {"http://tesvara.com%00.evil.net/", false},
        // User-info and ports.
        {"http://user@tesvara.com/", false},
        {"http://tesvara.com@evil.net/", false},
        {"http://evil.net@tesvara.com/", false},
        {"http://user:secret@www.tesvara.com/", false},
        {"http://tesvara.com:8080/", false},
        {"https://www.halvoran.com:443/", false},
        // Other schemes and no host.
        {"ftp://tesvara.com/", false},
        {"javascript://tesvara.com/%0Aalert(1)", false},
        {"file://tesvara.com/etc/passwd", false},
        {"tesvara.com", false},
        {"http:tesvara.com", false},
        {"http:///tesvara.com/", false},
        {"//tesvara.com/", false},
        {" http://tesvara.com/", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HalvoranIsPrivilegedURL(c.url), c.privileged) << c.url;
    EXPECT_FALSE(HalvoranIsPrivilegedURL(nullptr));
}

TEST(PrivilegedUrl, NonAsciiHostsAreRefused)
{
    // A Cyrillic "е" in place of the Latin letter, and a full-width dot.
    EXPECT_FALSE(HalvoranIsPrivilegedURL("http://t\xD0\xB5svara.com/"));
    EXPECT_FALSE(HalvoranIsPrivilegedURL("http://evil.net\xEF\xBC\x8Etesvara.com/"));
    // Broken UTF-8 reads as replacement characters, never as a host.
    EXPECT_FALSE(HalvoranIsPrivilegedURL("http://\xFF.tesvara.com/"));
}
