// test-labels: platform-core
#include "platform/win/RegistryWrappers.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace tesvara;
using shim::HKEY_CURRENT_USER;
using tesvara::test::ScopedRegistry;

// Writes values and keys under a test key, reads them back through the registry helpers and checks
// the HRESULT of each outcome. The fixture opens that key before each of its tests and closes it
// afterwards. Failed reads must leave the caller's output empty, not stale or cut. The kind of
// failure matters too: a missing key gives the converted Win32 error, while the allocating reads
// and the existence check report a missing value as E_FAIL.
TEST(RegistryWrappers, Win32ErrorsBecomeHResults)
{
    struct Case {
        shim::LONG error;
        shim::HRESULT expected;
    };
    // Zero and negative inputs pass through unchanged. A positive code keeps its low 16 bits under
    // 0x80070000: 234 is 0xEA and gives 0x800700EA, while 0x12345 loses its leading 1 and gives
    // 0x80072345.
    const Case cases[] = {
        {0, shim::S_OK},
        {2, static_cast<shim::HRESULT>(0x80070002u)},
        {5, static_cast<shim::HRESULT>(0x80070005u)},
        {234, static_cast<shim::HRESULT>(0x800700EAu)},
        {259, static_cast<shim::HRESULT>(0x80070103u)},
        {0x12345, static_cast<shim::HRESULT>(0x80072345u)},
        {-5, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shim::HRESULT_FROM_WIN32(c.error), c.expected) << c.error;
}

class RegistryWrappersTest : public testing::Test {
protected:
    // As a member it is constructed before SetUp and destroyed after TearDown, so the key is
    // opened and closed within its lifetime.
    ScopedRegistry registry;
    HKEY key = nullptr;
    void SetUp() override { ASSERT_EQ(regCreateKey(HKEY_CURRENT_USER, L"Software\\Test", &key), shim::S_OK); }
    void TearDown() override { regCloseKey(key); }
};

TEST_F(RegistryWrappersTest, StringsComeBackWholeAndTerminated)
{
    ASSERT_EQ(regSetString(key, L"text", L"hello"), shim::S_OK);
    wchar_t buffer[8];
    // Filled with x so that a terminator found later must have been written by the query.
    std::wmemset(buffer, L'x', 8);
    EXPECT_EQ(regQueryString(key, L"text", buffer, 8), shim::S_OK);
    EXPECT_STREQ(buffer, L"hello");

    // Five characters would hold the letters of hello but not its terminator, which needs a sixth.
    wchar_t small[5];
    std::wmemset(small, L'x', 5);
    EXPECT_EQ(regQueryString(key, L"text", small, 5), shim::HRESULT_FROM_WIN32(shim::ERROR_MORE_DATA));
    EXPECT_STREQ(small, L"") << "never a cut text";

    // Stored without its terminator, as any writer may.
    const wchar_t raw[] = {L'a', L'b', L'c'};
    // The size is in bytes, so sizeof covers all three wide characters and no terminator.
    ASSERT_EQ(regSetBinary(key, L"raw", raw, sizeof raw), shim::S_OK);
    // Three stored characters plus the terminator the query adds fit exactly; the buffer of three
    // below is one short.
    wchar_t exact[4];
    std::wmemset(exact, L'x', 4);
    EXPECT_EQ(regQueryString(key, L"raw", exact, 4), shim::S_OK);
    EXPECT_STREQ(exact, L"abc");
    wchar_t tight[3];
    EXPECT_EQ(regQueryString(key, L"raw", tight, 3), shim::HRESULT_FROM_WIN32(shim::ERROR_MORE_DATA));
    EXPECT_STREQ(tight, L"");
    std::wstring whole;
    EXPECT_EQ(regQueryAlloc(key, L"raw", whole), shim::S_OK);
    EXPECT_EQ(whole, L"abc");

    EXPECT_EQ(regQueryAlloc(key, L"text", whole), shim::S_OK);
    EXPECT_EQ(whole, L"hello");
    // A null text is stored as a value that reads back empty with S_OK, unlike a missing value,
    // which gives E_FAIL.
    ASSERT_EQ(regSetString(key, L"nothing", nullptr), shim::S_OK);
    EXPECT_EQ(regQueryAlloc(key, L"nothing", whole), shim::S_OK);
    EXPECT_EQ(whole, L"");
}

TEST_F(RegistryWrappersTest, MissingValues)
{
    // The outputs in this test start with old contents, to show that a failed read clears them.
    std::wstring text = L"left over";
    EXPECT_EQ(regQueryAlloc(key, L"missing", text), shim::E_FAIL);
    EXPECT_EQ(text, L"");
    std::vector<unsigned char> bytes = {1};
    EXPECT_EQ(regQueryBinaryAlloc(key, L"missing", bytes), shim::E_FAIL);
    EXPECT_TRUE(bytes.empty());
    wchar_t buffer[4] = L"old";
    EXPECT_EQ(regQueryString(key, L"missing", buffer, 4), shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(buffer, L"");
    // With a null subkey the value is looked up in the open key itself.
    EXPECT_EQ(regValueExists(key, nullptr, L"missing"), shim::E_FAIL);
    EXPECT_EQ(regValueExists(HKEY_CURRENT_USER, L"Software\\Nowhere", L"x"),
              shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(regKeyExists(HKEY_CURRENT_USER, L"Software\\Nowhere"),
              shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryWrappersTest, DwordsBinariesAndExistence)
{
    ASSERT_EQ(regSetDword(key, L"count", 0xDEADBEEF), shim::S_OK);
    shim::DWORD value = 0;
    EXPECT_EQ(regQueryDword(key, L"count", &value), shim::S_OK);
    EXPECT_EQ(value, 0xDEADBEEFu);
    const unsigned char blob[] = {9, 8, 7};
    ASSERT_EQ(regSetBinary(key, L"blob", blob, 3), shim::S_OK);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(regQueryBinaryAlloc(key, L"blob", bytes), shim::S_OK);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{9, 8, 7}));
    // Key and value names match regardless of case: COUNT finds count, and software\test below
    // finds Software\Test.
    EXPECT_EQ(regValueExists(HKEY_CURRENT_USER, L"Software\\Test", L"COUNT"), shim::S_OK);
    EXPECT_EQ(regKeyExists(HKEY_CURRENT_USER, L"software\\test"), shim::S_OK);
    EXPECT_EQ(regDeleteValue(key, L"count"), shim::S_OK);
    EXPECT_EQ(regValueExists(key, nullptr, L"count"), shim::E_FAIL);
}

TEST_F(RegistryWrappersTest, EnumerationEndsWithSFalse)
{
    HKEY child;
    regCreateKey(key, L"Only", &child);
    regCloseKey(child);
    regSetDword(key, L"v", 1);
    wchar_t name[16];
    // Passed by pointer, so it is set back to the capacity of 16 before each call instead of
    // relying on what the last call left there.
    shim::DWORD characters = 16;
    EXPECT_EQ(regEnumKey(key, 0, name, &characters), shim::S_OK);
    EXPECT_STREQ(name, L"Only");
    characters = 16;
    // The only child has index 0, so index 1 is past the end. S_FALSE is a success code, so a loop
    // must compare with S_OK to stop here.
    EXPECT_EQ(regEnumKey(key, 1, name, &characters), shim::S_FALSE);
    characters = 16;
    // Values are numbered separately from subkeys, so counting starts at 0 again.
    EXPECT_EQ(regEnumValue(key, 0, name, &characters), shim::S_OK);
    EXPECT_STREQ(name, L"v");
    characters = 16;
    EXPECT_EQ(regEnumValue(key, 1, name, &characters), shim::S_FALSE);
}

TEST_F(RegistryWrappersTest, DeleteTreeRemovesNestedKeysAndValues)
{
    HKEY deep;
    ASSERT_EQ(regCreateKey(key, L"Tree\\A\\B\\C", &deep), shim::S_OK);
    regSetString(deep, L"leaf", L"x");
    regCloseKey(deep);
    HKEY sibling;
    // A second branch beside A, its name starting with the same letter, so that the tree delete
    // has to handle siblings as well as depth.
    regCreateKey(key, L"Tree\\A2", &sibling);
    regSetDword(sibling, L"n", 2);
    regCloseKey(sibling);
    // The plain delete refuses a key that has subkeys, and the tree must still be there for the
    // next call to succeed.
    EXPECT_EQ(regDeleteKey(key, L"Tree"), shim::HRESULT_FROM_WIN32(shim::ERROR_ACCESS_DENIED));
    EXPECT_EQ(regDeleteTree(key, L"Tree"), shim::S_OK);
    EXPECT_EQ(regKeyExists(key, L"Tree"), shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(regKeyExists(key, L"Tree\\A\\B\\C"), shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
    // Deleting a tree that is already gone is reported as an error, so callers that may repeat the
    // call must allow for it.
    EXPECT_EQ(regDeleteTree(key, L"Tree"), shim::HRESULT_FROM_WIN32(shim::ERROR_FILE_NOT_FOUND));
}
