// test-labels: platform-module
#include "platform/ie/ComServer.h"

#include "support/ConfigText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

void setProductSite(const char* site)
{
    tesvara::test::applySetting("Stats", "ProductSite", site);
}

} // namespace

TEST(PrivilegedUrl, OnlyPagesOfTheConfiguredProductSiteArePrivileged)
{
    const struct {
        const char* site; // null: not set
        std::vector<std::pair<const char*, bool>> urls;
    } cases[] = {
        {"https://www.example.com",
         {
             {"https://www.example.com/", true},
             {"HTTPS://WWW.Example.COM/launch?x=1#top", true},
             {"https://www.example.com?q", true},
             // Set as https: its pages over plain http are not.
             {"http://www.example.com/", false},
             // Another host of the domain, or a look-alike.
             {"https://example.com/", false},
             {"https://a.www.example.com/", false},
             {"https://www.example.com.evil.net/", false},
             {"https://www.example.co.com/", false},
             {"https://notwww.example.com/", false},
             {"https://www.example.com./", false},
             {"https://evil.net\\.www.example.com/", false},
             {"https://evil.net%2Ewww.example.com/", false},
             {"https://www.example.com%00.evil.net/", false},
             // User-info and ports.
             {"https://user@www.example.com/", false},
             {"https://www.example.com@evil.net/", false},
             {"https://user:secret@www.example.com/", false},
             {"https://www.example.com:8443/", false},
             {"https://www.example.com:443/", false},
             // Other schemes and no host.
             {"ftp://www.example.com/", false},
             {"javascript://www.example.com/%0Aalert(1)", false},
             {"file://www.example.com/etc/passwd", false},
             {"www.example.com", false},
             {"https:www.example.com", false},
             {"https:///www.example.com/", false},
             {"//www.example.com/", false},
             {" https://www.example.com/", false},
             {"", false},
         }},
        // A bare host is a plain http site: both schemes are its pages.
        {"www.example.com", {{"http://www.example.com/welcome/", true}, {"https://www.example.com/", true}}},
        {"http://127.0.0.1:8080/",
         {{"http://127.0.0.1:8080/welcome/", true},
          {"http://127.0.0.1/", false},
          {"http://127.0.0.1:8081/", false},
          {"http://localhost:8080/", false}}},
        // Unset, or not a site: nothing is privileged, the domains that
        // once were built in included.
        {nullptr,
         {{"https://www.example.com/", false},
          {"http://www.halvoran.com/", false},
          {"https://tesvara.com/", false},
          {"https://www.tesvara.com/", false}}},
        {"www.example.com/welcome", {{"http://www.example.com/", false}, {"http://www.example.com/welcome", false}}},
        {"user@www.example.com", {{"http://www.example.com/", false}, {"http://user@www.example.com/", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site ? c.site : "(not set)");
        setProductSite(c.site);
        for (const auto& url : c.urls)
            EXPECT_EQ(HalvoranIsPrivilegedURL(url.first), url.second) << url.first;
        EXPECT_FALSE(HalvoranIsPrivilegedURL(nullptr));
    }
    setProductSite(nullptr);
}

TEST(PrivilegedUrl, NonAsciiHostsAreRefused)
{
    setProductSite("https://www.example.com");
    // A Cyrillic "е" in place of the Latin letter, and a full-width dot.
    EXPECT_FALSE(HalvoranIsPrivilegedURL("https://www.\xD0\xB5xample.com/"));
    EXPECT_FALSE(HalvoranIsPrivilegedURL("https://www\xEF\xBC\x8E" "example.com/"));
    // Broken UTF-8 reads as replacement characters, never as a host.
    EXPECT_FALSE(HalvoranIsPrivilegedURL("https://\xFF.www.example.com/"));
    setProductSite(nullptr);
}
