// test-labels: platform-browser
#include "platform/shim/com/Bstr.h"
#include "platform/shim/com/Variant.h"

#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara::shim;
using tesvara::test::RecordingSink;

// Checks who owns the memory and references behind BSTR strings and VARIANT values. The string
// tests cover lengths, terminators and null; the variant tests copy a value, clear one side and
// look at what the other still holds. A string is duplicated, an interface gains a reference, a
// by-reference value shares its target, and an unsupported type is refused with nothing changed.
TEST(Bstr, KeepsLengthEmbeddedNulsAndWideCharactersWithATerminator)
{
    const wchar_t text[] = L"a\0b\U0001F600";
    // The four units are a, NUL, b and the emoji, which fits in one unit because wchar_t is 32
    // bits wide here. The explicit length carries the text past the embedded NUL.
    BSTR copy = SysAllocStringLen(text, 4);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SysStringLen(copy), 4u);
    EXPECT_EQ(std::wstring(copy, 4), std::wstring(text, 4));
    EXPECT_EQ(copy[4], L'\0');
    SysFreeString(copy);

    BSTR plain = SysAllocString(L"feed");
    EXPECT_EQ(SysStringLen(plain), 4u);
    EXPECT_STREQ(plain, L"feed");
    SysFreeString(plain);
}

TEST(Bstr, NullIsTheEmptyStringAndALengthWithoutTextIsZeroed)
{
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    BSTR blank = SysAllocStringLen(nullptr, 3);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 3u);
    // The bound is inclusive so that the terminator after the three characters is checked too.
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(blank[i], L'\0');
    SysFreeString(blank);
}

TEST(Variant, CopyOfAStringOwnsItsOwnCharacters)
{
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(L"http://127.0.0.1/feed.xml");

    VARIANT dest;
    VariantInit(&dest);
    dest.vt = VT_BSTR;
    dest.bstrVal = SysAllocString(L"freed by the copy");
    ASSERT_EQ(VariantCopy(&dest, &source), S_OK);
    // Clearing the source before reading dest shows that the two share no characters.
    ASSERT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(source.vt, VT_EMPTY);

    ASSERT_EQ(dest.vt, VT_BSTR);
    EXPECT_STREQ(dest.bstrVal, L"http://127.0.0.1/feed.xml");
    EXPECT_EQ(VariantClear(&dest), S_OK);
}

TEST(Variant, InterfacesAreCountedAndReferencesAreNot)
{
    RecordingSink* sink = new RecordingSink;
    VARIANT held;
    VariantInit(&held);
    held.vt = VT_DISPATCH;
    held.pdispVal = sink;
    // Gives held a reference of its own for VariantClear to release. With the one from new and the
    // one VariantCopy adds, the count reaches 3.
    sink->AddRef();

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &held), S_OK);
    EXPECT_EQ(sink->refs(), 3u);
    VariantClear(&copy);
    VariantClear(&held);
    EXPECT_EQ(sink->refs(), 1u);

    // By reference: neither the copy nor the clear touch the value.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_BOOL;
    byRef.pboolVal = &cancel;
    ASSERT_EQ(VariantCopy(&copy, &byRef), S_OK);
    *copy.pboolVal = VARIANT_TRUE;
    EXPECT_EQ(cancel, VARIANT_TRUE);
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    sink->Release();
}

TEST(Variant, UnknownTypesAreRefusedAndLeftAlone)
{
    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x2008; // an array of strings: not a type of this layer
    odd.byref = &odd;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(odd.vt, 0x2008);

    VARIANT dest;
    VariantInit(&dest);
    dest.vt = VT_I4;
    dest.lVal = 7;
    // The type has to be refused before dest is cleared, or the 7 would be lost.
    EXPECT_EQ(VariantCopy(&dest, &odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.vt, VT_I4);
    EXPECT_EQ(dest.lVal, 7);
}
