// test-labels: core-text
// The addresses of the product's own services, read from the developer
// configuration: what each kind of setting takes, and that nothing else
// (and nothing at all) makes an address.
#include "core/utils/ServiceAddress.h"

#include "core/utils/TextUtils.h"
#include "support/ConfigText.h"

#include <gtest/gtest.h>

using namespace tesvara;

TEST(ServiceAddress, EachKindOfSettingTakesItsOwnFormAndNothingElse)
{
    const struct {
        const char* value; // null: not set
        const wchar_t* origin;
        const wchar_t* host;
        const wchar_t* webUrl;
    } cases[] = {
        {nullptr, L"", L"", L""},
        {"", L"", L"", L""},
        {"updates.example.com", L"http://updates.example.com", L"updates.example.com", L""},
        {"127.0.0.1:8080", L"http://127.0.0.1:8080", L"127.0.0.1:8080", L""},
        {"https://www.example.com", L"https://www.example.com", L"", L"https://www.example.com"},
        {"HTTP://www.example.com:81/", L"http://www.example.com:81", L"", L"HTTP://www.example.com:81/"},
        {"https://www.example.com/signup", L"", L"", L"https://www.example.com/signup"},
        // Not a host: user-info, a path, a query, escapes, an empty label,
        // another scheme, a port that is no port.
        {"user@www.example.com", L"", L"", L""},
        {"www.example.com/x", L"", L"", L""},
        {"www.example.com?x", L"", L"", L""},
        {"www.example.com%2Eevil.net", L"", L"", L""},
        {"www..example.com", L"", L"", L""},
        {".example.com", L"", L"", L""},
        {"ftp://www.example.com", L"", L"", L""},
        {"www.example.com:0", L"", L"", L""},
        {"www.example.com:65536", L"", L"", L""},
        {"www.example.com:80:81", L"", L"", L""},
        {"javascript:alert(1)", L"", L"", L""},
        {"file:///etc/passwd", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        test::applySetting("D", "K", c.value);
        EXPECT_EQ(ServiceAddress::origin(L"D", L"K"), c.origin);
        EXPECT_EQ(ServiceAddress::host(L"D", L"K"), c.host);
        EXPECT_EQ(ServiceAddress::webUrl(L"D", L"K"), c.webUrl);
        EXPECT_EQ(ServiceAddress::origin(L"D", L"Other"), L"");
    }
    test::applySetting("D", "K", nullptr);
}

TEST(ServiceAddress, AnOriginSplitsIntoSchemeHostAndPort)
{
    std::wstring scheme, host, port;
    ASSERT_TRUE(ServiceAddress::splitOrigin(L"https://www.example.com:8443", scheme, host, port));
    EXPECT_EQ(scheme, L"https");
    EXPECT_EQ(host, L"www.example.com");
    EXPECT_EQ(port, L"8443");
    ASSERT_TRUE(ServiceAddress::splitOrigin(L"http://www.example.com", scheme, host, port));
    EXPECT_EQ(port, L"");
    for (const wchar_t* bad : {L"", L"www.example.com", L"ftp://www.example.com", L"http://a@b", L"http://x/y"})
        EXPECT_FALSE(ServiceAddress::splitOrigin(bad, scheme, host, port)) << toUtf8(bad);
}
