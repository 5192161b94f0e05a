// test-labels: platform-window
// UTF-8 of the stand-in layer: clipboard text from other programs is outside input.
#include "platform/shim/base/Utf8.h"

#include <gtest/gtest.h>

using namespace tesvara::shim;

TEST(Utf8, EveryCodePointRoundTrips)
{
    std::wstring text = L"a\u00e9\u07ff\u0800\u6f22\uffff\U00010000\U0001F600\U0010FFFF";
    std::string utf8 = utf8FromWide(text);
    EXPECT_EQ(utf8, "a\xc3\xa9\xdf\xbf\xe0\xa0\x80\xe6\xbc\xa2\xef\xbf\xbf\xf0\x90\x80\x80\xf0\x9f\x98\x80"
                    "\xf4\x8f\xbf\xbf");
    EXPECT_EQ(wideFromUtf8(utf8.data(), utf8.size()), text);
    EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd") << "no surrogates";
    EXPECT_EQ(utf8FromWide(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xef\xbf\xbd");
}

TEST(Utf8, MalformedInputBecomesReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {"\xc3(", L"\ufffd("},                   // a continuation missing
        {"\xc0\xaf", L"\ufffd\ufffd"},            // overlong '/'
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"}, // a surrogate
        {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
        {"\xff", L"\ufffd"},
        {"ab\xe6\xbc", L"ab\ufffd\ufffd"},       // cut short at the end
        {std::string("x\0y", 3), std::wstring(L"x\0y", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(wideFromUtf8(c.bytes.data(), c.bytes.size()), c.text);
    }
}
