// test-labels: platform-net sites-core
#include "platform/shim/net/LoopbackHosts.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;

namespace {

// Checks which URLs may be reached once host names are mapped to loopback ports, and the rule
// string handed back for each. The mappings are static state shared by the whole process, so each
// test holds a ClearedHosts, which empties them on entry and again on exit, even when an assertion
// leaves the test early. LoopbackHosts::route returns whether the URL is allowed and writes the
// rule.
struct ClearedHosts {
    ClearedHosts() { LoopbackHosts::clear(); }
    ~ClearedHosts() { LoopbackHosts::clear(); }
};

} // namespace

TEST(LoopbackHosts, WithoutMappedHostsEveryHostResolvesAsUsual)
{
    ClearedHosts hosts;
    std::string rule = "left over";
    EXPECT_TRUE(LoopbackHosts::route("http://www.example.com/a", rule));
    EXPECT_EQ("", rule);
}

TEST(LoopbackHosts, MappedHostsGoToLoopbackAndOthersAreRefused)
{
    ClearedHosts hosts;
    // Mapped in mixed case, yet the rules come back in lower case and URLs match in either case.
    LoopbackHosts::map("Photos.Example.COM", 4711);
    LoopbackHosts::map("img.example.com", 4712);
    const struct {
        const char* url;
        bool allowed;
        const char* rule;
    } cases[] = {
        {"http://photos.example.com/a?b=c", true, "photos.example.com::127.0.0.1:4711"},
        {"https://PHOTOS.example.com:8443/", true, "photos.example.com::127.0.0.1:4711"},
        {"http://img.example.com/1.jpg", true, "img.example.com::127.0.0.1:4712"},
        {"http://127.0.0.1:5000/x", true, ""},
        {"http://localhost/x", true, ""},
        {"http://photos.example.localhost:5000/x", true, ""},
        {"http://[::1]:5000/x", true, ""},
        // Everything else stays unreached.
        {"http://www.example.com/", false, ""},
        {"http://photos.example.com.attacker.test/", false, ""},
        {"http://localhost.attacker.test/", false, ""},
        {"http://notlocalhost/", false, ""},
        {"http://10.0.0.1/", false, ""},
        {"not a url", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Refilled for each case, so an empty expected rule proves that route overwrote the string
        // rather than left it alone.
        std::string rule = "left over";
        EXPECT_EQ(c.allowed, LoopbackHosts::route(c.url, rule));
        EXPECT_EQ(c.rule, rule);
    }

    LoopbackHosts::clear();
    std::string rule;
    EXPECT_TRUE(LoopbackHosts::route("http://www.example.com/", rule));
    EXPECT_EQ("", rule);
}
