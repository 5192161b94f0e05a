// test-labels: core-text
#include "core/utils/TextUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace tesvara;

// Checks the text helpers: conversion between wide text and UTF-8, ASCII-only case folding,
// comparisons and searches, trimming, splitting, number parsing and writing a file. The tests
// share no state and can run in any order. The wide literals rely on wchar_t holding a whole code
// point, as on Linux, so U+1F600 is one element in wide text and four bytes in UTF-8.
TEST(TextConversion, RoundTripsEveryPlane)
{
    const std::wstring text = L"a\u00e9\u4e2d\U0001F600z";
    const std::string utf8 = "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80z";
    EXPECT_EQ(toUtf8(text), utf8);
    EXPECT_EQ(fromUtf8(utf8), text);
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
}

TEST(TextConversion, EmptyInputsConvertToEmptyAndSucceed)
{
    // Both outputs start with old text, so the test shows that an empty input clears the target as
    // well as reporting success.
    std::string narrow = "old";
    std::wstring wide = L"old";
    EXPECT_TRUE(wideToUtf8(L"", narrow));
    EXPECT_TRUE(utf8ToWide("", wide));
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(wide, L"");
}

TEST(TextConversion, InvalidInputBecomesReplacementCharacter)
{
    // The count of U+FFFD depends on how far a sequence was valid. E4 B8 is a good start that gets
    // cut, so it gives one; in ED A0 80 the A0 may not follow ED, so each of the three bytes gives
    // its own.
    struct Case { std::string utf8; std::wstring wide; } cases[] = {
        {"a\xff" "b", L"a\ufffdb"},                    // byte never valid
        {"\xc3", L"\ufffd"},                            // truncated sequence
        {"\xc0\xaf", L"\ufffd\ufffd"},                  // overlong
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"},        // encoded surrogate
        {"\xf4\x90\x80\x80", L"\ufffd\ufffd\ufffd\ufffd"}, // above U+10FFFF
        {"\xe4\xb8" "x", L"\ufffdx"},                   // cut multi-byte character
        {"\x80", L"\ufffd"},                            // lone continuation
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf8(c.utf8), c.wide) << c.utf8;

    // A surrogate and a value past U+10FFFF have no UTF-8 form, so each must come out as EF BF BD.
    // They are pushed as numbers because a literal may not name them.
    std::wstring bad = L"x";
    bad.push_back(static_cast<wchar_t>(0xD800));
    bad.push_back(static_cast<wchar_t>(0x110000));
    EXPECT_EQ(toUtf8(bad), "x\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(TextCompare, CaseFoldingIsAsciiOnly)
{
    EXPECT_TRUE(equalsIgnoreCase(L"Hello", L"HELLO"));
    // These two letters differ only in case, yet must compare as different because folding covers
    // A to Z alone.
    EXPECT_FALSE(equalsIgnoreCase(L"\u00c4b", L"\u00e4b"));
    EXPECT_TRUE(equalsIgnoreCase(std::string("Feed"), std::string("fEED")));
    EXPECT_TRUE(equalsIgnoreCaseAscii("Atom", "ATOM"));
    EXPECT_TRUE(containsIgnoreCase(L"The Media Wall", L"MEDIA"));
    EXPECT_TRUE(containsIgnoreCase(std::string("The Media Wall"), std::string("WALL")));
    EXPECT_TRUE(startsWithIgnoreCase(L"HTTP://x", L"http://"));
    EXPECT_TRUE(endsWithIgnoreCase(L"photo.JPG", L".jpg"));
}

TEST(TextCompare, ComparisonsStopAtTheFirstNul)
{
    // The explicit length 5 keeps the NUL and what follows in the string; without it the text
    // would be plain "ab" and the test would prove nothing.
    const std::wstring withNul(L"ab\0cd", 5);
    EXPECT_TRUE(stringEquals(withNul, L"ab"));
    EXPECT_TRUE(equalsIgnoreCase(withNul, L"AB"));
}

TEST(TextCompare, PrefixesAndSuffixes)
{
    EXPECT_TRUE(startsWith(L"abc", L""));
    EXPECT_TRUE(endsWith(L"abc", L""));
    EXPECT_FALSE(startsWith(L"ab", L"abc"));
    // A suffix longer than the text must give false; a start offset of 2 - 3 would wrap around in
    // unsigned arithmetic.
    EXPECT_FALSE(endsWith(L"bc", L"abc"));
    EXPECT_TRUE(endsWith(L"abc", L"bc"));
    EXPECT_TRUE(startsWith(std::string("abc"), std::string("ab")));
    EXPECT_FALSE(endsWith(std::string("c"), std::string("bc")));
    EXPECT_TRUE(contains(L"abc", L""));
}

TEST(RawSearch, RestartsAfterAFailedPartialMatch)
{
    const wchar_t hay[] = L"aab";
    // The match begun at index 0 fails on the second 'a', which is itself the start of the real
    // match at index 1. A search that skipped the characters already compared would miss it.
    EXPECT_EQ(findWide(hay, 3, L"ab", 2), hay + 1);
    EXPECT_EQ(findWide(hay, 3, L"", 0), hay);
    // The given length is the limit, not the terminator: only "a" may be looked at here, although
    // the array goes on.
    EXPECT_EQ(findWide(hay, 1, L"ab", 2), nullptr);
    EXPECT_EQ(findWide(hay, 3, hay, 3), hay);
    EXPECT_EQ(findWideIgnoreCase(hay, 3, L"AB", 2), hay + 1);
    const wchar_t mixed[] = L"xYz";
    EXPECT_EQ(findWideIgnoreCaseInString(mixed, L"yZ"), mixed + 1);

    const char bytes[] = "xxAbc";
    EXPECT_EQ(findBytes(bytes, 5, "Ab", 2), bytes + 2);
    EXPECT_EQ(findBytes(bytes, 5, "ab", 2), nullptr);
    EXPECT_EQ(findBytesIgnoreCase(bytes, 5, "ab", 2), bytes + 2);
    // The last argument chooses exact case: with true "ab" is not found in "xxAbc", with false it
    // is found at offset 2.
    EXPECT_EQ(findBytesWithCase(bytes, 5, "ab", 2, true), nullptr);
    EXPECT_EQ(findBytesWithCase(bytes, 5, "ab", 2, false), bytes + 2);
    EXPECT_EQ(findWideWithCase(hay, 3, L"AB", 2, false), hay + 1);
}

TEST(TextHelpers, TrimRemovesOnlyAsciiWhiteSpace)
{
    EXPECT_EQ(trimWhitespace(L" \t\r\n\v\fword \n"), L"word");
    // U+00A0 is a space in Unicode but not in ASCII, so it stays while the plain space at the end
    // goes.
    EXPECT_EQ(trimWhitespace(L"\u00a0word "), L"\u00a0word");
    EXPECT_EQ(trimWhitespace(L" \t "), L"");
}

TEST(TextHelpers, SplitKeepsEmptyPieces)
{
    // The old entry shows that the vector is replaced, not appended to. Empty text gives no pieces
    // at all, while text with four separators gives five.
    std::vector<std::wstring> pieces{L"stale"};
    EXPECT_EQ(splitWide(L"", L'/', pieces), 0u);
    EXPECT_TRUE(pieces.empty());
    EXPECT_EQ(splitWide(L"/a//b/", L'/', pieces), 5u);
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"", L"a", L"", L"b", L""}));
    EXPECT_EQ(splitNarrow("1.2", '.'), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(splitNarrow("", '.').empty());
}

TEST(TextHelpers, LocalNameAndLowerCase)
{
    EXPECT_EQ(localName(L"media:content"), L"content");
    // The cut is at the first colon, so later colons stay in the result.
    EXPECT_EQ(localName(L"a:b:c"), L"b:c");
    EXPECT_EQ(localName(L"plain"), L"plain");
    std::wstring text = L"MiXeD \u00c4";
    lowerCaseWideInPlace(text);
    EXPECT_EQ(text, L"mixed \u00c4");
}

TEST(TextHelpers, ParseDecimalWide)
{
    const wchar_t* end = nullptr;
    const wchar_t text[] = L"123px";
    EXPECT_EQ(parseDecimalWide(text, &end), 123);
    EXPECT_EQ(end, text + 3);
    const wchar_t negative[] = L"-5";
    // A sign is not accepted. The result 0 alone would look like a parsed zero; the end pointer
    // still at the start shows that no digit was taken.
    EXPECT_EQ(parseDecimalWide(negative, &end), 0);
    EXPECT_EQ(end, negative);
    EXPECT_EQ(parseDecimalWide(L"4294967297"), 1); // wraps in 32 bits
    EXPECT_EQ(parseDecimalWide(L""), 0);
}

TEST(TextHelpers, FloatAndBoolTexts)
{
    std::wstring out;
    EXPECT_TRUE(floatToWide(1.5f, out));
    EXPECT_EQ(out, L"1.5");
    // Each of these two helpers spells out one value and gives empty text for the other, so they
    // cannot be swapped.
    EXPECT_EQ(boolToArchiveText(true), L"true");
    EXPECT_EQ(boolToArchiveText(false), L"");
    EXPECT_EQ(boolToFalseText(false), L"false");
    EXPECT_EQ(boolToFalseText(true), L"");
    std::ostringstream stream;
    // A wide string put into a narrow stream must arrive as UTF-8.
    stream << std::wstring(L"caf\u00e9");
    EXPECT_EQ(stream.str(), "caf\xc3\xa9");
}

TEST(TextHelpers, WriteTextFileKeepsEveryCharacter)
{
    const test::TempDir scratch;
    const std::string dir = scratch.path();
    const std::string path = std::string(dir) + "/out.txt";
    // The longer text goes first, so any of it left behind by the second write would show up in
    // the comparison.
    ASSERT_TRUE(writeTextFile(fromUtf8(path), L"old content that is longer"));
    ASSERT_TRUE(writeTextFile(fromUtf8(path), L"a\u4e2d\U0001F600"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "a\xe4\xb8\xad\xf0\x9f\x98\x80");
    // The parent directory does not exist, so the write has to report failure.
    EXPECT_FALSE(writeTextFile(fromUtf8(std::string(dir) + "/missing/out.txt"), L"x"));
}
