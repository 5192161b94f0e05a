// test-labels: platform-module
#include "platform/shim/com/Guid.h"
#include "platform/shim/com/ComResults.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara::shim;

namespace {

// Fields chosen so that a swapped byte order or a lost leading zero shows.
constexpr GUID kSample = {0x0123ABCD, 0x04EF, 0x1A2B, {0x00, 0x8F, 0x0C, 0xD1, 0xE2, 0xF3, 0x04, 0x15}};
// The first three fields print as numbers, high digits first, and the eight bytes of Data4 follow
// in memory order, split two and six: 008F, then 0CD1E2F30415.
const wchar_t kSampleText[] = L"{0123ABCD-04EF-1A2B-008F-0CD1E2F30415}";

} // namespace

TEST(Guid, RegistryFormIsUpperCaseInBracesWithFieldsBigEndFirst)
{
    wchar_t text[kGuidStringLength];
    ASSERT_EQ(StringFromGUID2(kSample, text, kGuidStringLength), kGuidStringLength);
    EXPECT_STREQ(text, kSampleText);

    // The text has 38 characters and the length constant also counts the terminator, making 39.
    // This buffer is one short, so the call returns 0 and leaves the marker in place.
    wchar_t small[kGuidStringLength - 1] = {L'x'};
    EXPECT_EQ(StringFromGUID2(kSample, small, kGuidStringLength - 1), 0);
    EXPECT_EQ(small[0], L'x') << "nothing written into a short buffer";
}

TEST(Guid, RegistryFormReadsBackInEitherCase)
{
    CLSID read;
    ASSERT_EQ(CLSIDFromString(kSampleText, &read), S_OK);
    EXPECT_EQ(read, kSample);
    ASSERT_EQ(CLSIDFromString(L"{0123abcd-04ef-1a2b-008f-0cd1e2f30415}", &read), S_OK);
    EXPECT_EQ(read, kSample);

    // A change in the very last byte, 0x15 to 0x16, must be enough to make two ids differ.
    GUID differsInLastByte = kSample;
    differsInLastByte.Data4[7] = 0x16;
    EXPECT_NE(read, differsInLastByte);
}

TEST(Guid, MalformedTextsAreRefused)
{
    // The last entry has the right length but a sign in place of a digit, which a general number
    // parser would let through.
    const wchar_t* const texts[] = {
        L"",
        L"0123ABCD-04EF-1A2B-008F-0CD1E2F30415",     // no braces
        L"{0123ABCD-04EF-1A2B-008F-0CD1E2F30415",    // no closing brace
        L"{0123ABCD-04EF-1A2B-008F-0CD1E2F30415}x",  // text after the brace
        L"{0123ABCD04EF-1A2B-008F-0CD1E2F30415}",    // a hyphen missing
        L"{0123ABCD-04EF-1A2B-008F-0CD1E2F3041}",    // a digit short
        L"{0123ABCD-04EF-1A2B-008F-0CD1E2F304155}",  // a digit over
        L"{0123ABCG-04EF-1A2B-008F-0CD1E2F30415}",   // not a hex digit
        L"{+123ABCD-04EF-1A2B-008F-0CD1E2F30415}",
    };
    for (const wchar_t* text : texts) {
        // Starts as a valid id, so finding GUID_NULL afterwards proves that a refusal clears the
        // output.
        CLSID read = kSample;
        EXPECT_EQ(CLSIDFromString(text, &read), CO_E_CLASSSTRING) << testing::PrintToString(std::wstring(text));
        EXPECT_EQ(read, GUID_NULL);
    }
    CLSID read;
    EXPECT_EQ(CLSIDFromString(nullptr, &read), CO_E_CLASSSTRING);
}
