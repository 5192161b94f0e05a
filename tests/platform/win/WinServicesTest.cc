// test-labels: platform-core threads
#include "platform/win/RegistryWrappers.h"
#include "core/utils/TextUtils.h"
#include "platform/shim/clipboard/Clipboard.h"
#include "platform/shim/html/LiveDocument.h"
#include "platform/win/WinServices.h"
#include "support/PlatformTesting.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

using namespace tesvara;
using tesvara::test::ScopedEnv;
using tesvara::test::TempDir;

TEST(WinServices, SystemVersionTests)
{
    EXPECT_TRUE(isVistaOrLater());
    EXPECT_TRUE(isXpSp2OrLater());
    struct Case {
        unsigned major;
        const wchar_t* servicePack;
        bool expected;
    };
    // The service pack decides only for major version 5: 6 passes without one, and 4 fails even
    // with pack 6.
    const Case cases[] = {
        {5, L"", false},
        {5, L"Service Pack 1", false},
        {5, L"SERVICE pack 1", false},
        {5, L"Service Pack 2", true},
        {6, L"", true},
        {4, L"Service Pack 6", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isXpSp2OrLaterVersion(c.major, c.servicePack), c.expected) << c.major << " " << c.servicePack;
}

TEST(WinServices, BrowserMajorVersionFromTheRegistry)
{
    test::ScopedRegistry registry;
    EXPECT_EQ(getIeMajorVersion(), 0) << "no key";
    HKEY key;
    ASSERT_EQ(regCreateKey(shim::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", &key), shim::S_OK);
    // A key without the value answers 0 just as a missing key does, so callers cannot tell the two
    // apart.
    EXPECT_EQ(getIeMajorVersion(), 0) << "no value";
    struct Case {
        std::wstring version;
        int expected;
    };
    // Of these versions only 6 and 7 give a number; 8 gives 0 like an empty text. The last case is
    // a 7 followed by 70 zeros, 71 characters in all, and shows that a leading 7 alone is not
    // enough.
    const Case cases[] = {
        {L"7.0.5730.11", 7},
        {L"6.0.2900.2180", 6},
        {L"8.0.6001.18702", 0},
        {L"", 0},
        {L"7" + std::wstring(70, L'0'), 0},
    };
    for (const Case& c : cases) {
        regSetString(key, L"Version", c.version.c_str());
        EXPECT_EQ(getIeMajorVersion(), c.expected) << c.version;
    }
    regCloseKey(key);
}

// Runs in a child process so that the switch can be set in its environment alone. It prints no
// newline, because the parent compares the whole output.
TESVARA_CHILD_MAIN(printProtectedMode)
{
    std::cout << (isProtectedModeProcess() ? "protected" : "normal");
    return 0;
}

TEST(WinServices, ProtectedModeOnlyUnderTheSwitch)
{
    EXPECT_FALSE(isProtectedModeProcess());
    std::string output;
    ASSERT_EQ(test::runChild("printProtectedMode", {{"TESVARA_PROTECTED_MODE", "1"}}, &output), 0);
    EXPECT_EQ(output, "protected");
}

TEST(WinServices, ClockFollowsTheTestClock)
{
    // std::time drops the fraction of the second, and the run may be slow, so the range is loose:
    // with 100 here, anything from 99 to 105 passes.
    double before = static_cast<double>(std::time(nullptr));
    double now = currentTimeSeconds();
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, before + 5);
    // From here the time stands still except for step(): .25 plus 0.5 gives exactly .75, with no
    // real time added.
    test::TestClock clock(1234567890.25);
    EXPECT_DOUBLE_EQ(currentTimeSeconds(), 1234567890.25);
    clock.step(0.5);
    EXPECT_DOUBLE_EQ(currentTimeSeconds(), 1234567890.75);
}

TEST(WinServices, GuidsAreRandomVersionFour)
{
    auto a = createGuid();
    auto b = createGuid();
    EXPECT_NE(a, b);
    // The version is the high half of byte 7, not byte 6, because a GUID keeps its third field low
    // byte first in memory. In byte 8 the top two bits must be 10, so 0x80 to 0xBF pass.
    EXPECT_EQ(a[7] & 0xF0, 0x40);
    EXPECT_EQ(a[8] & 0xC0, 0x80);
}

TEST(WinServices, ProcessImageNameIsTheProgramFile)
{
    std::wstring name;
    ASSERT_TRUE(getProcessImageName(name));
    // The name is expected without its directory. It is that of this test's own program, so
    // renaming the program means changing this line.
    EXPECT_EQ(name, L"platform_win_WinServicesTest");
}

TEST(WinServices, ComObjectsAreComparedByIdentity)
{
    const auto page = shim::LiveDocument::fromHtml("<html><body><p id='x'>x</p></body></html>");
    const auto otherPage = shim::LiveDocument::fromHtml("<html><body></body></html>");
    void* asDocument3 = nullptr;
    ASSERT_EQ(page->QueryInterface(shim::IID_IHTMLDocument3, &asDocument3), shim::S_OK);
    // QueryInterface has already added a reference for the caller. Passing false takes that one
    // over; the default would add a second that nothing releases.
    const boost::intrusive_ptr<shim::IHTMLDocument3> document3(static_cast<shim::IHTMLDocument3*>(asDocument3), false);
    shim::IUnknown* const document2 = static_cast<shim::IHTMLDocument2*>(page.get());
    // Two interfaces of one object sit at different addresses.
    ASSERT_NE(static_cast<void*>(document2), static_cast<void*>(document3.get()));
    shim::IHTMLElement* element = nullptr;
    shim::BSTR id = shim::SysAllocString(L"x");
    ASSERT_EQ(document3->getElementById(id, &element), shim::S_OK);
    shim::SysFreeString(id);
    ASSERT_TRUE(element);
    // The element came back with a reference of its own, taken over here in the same way.
    const boost::intrusive_ptr<shim::IHTMLElement> held(element, false);

    // Null is never the same as anything, not even as another null. Each pair is checked in both
    // orders, so the answer must not depend on which side is null or which interface comes first.
    const struct {
        const char* name;
        shim::IUnknown* first;
        shim::IUnknown* second;
        bool same;
    } cases[] = {
        {"both null", nullptr, nullptr, false},
        {"second null", document2, nullptr, false},
        {"first null", nullptr, document2, false},
        {"one pointer", document2, document2, true},
        {"two interfaces of one object", document2, document3.get(), true},
        {"two objects", document2, static_cast<shim::IHTMLDocument2*>(otherPage.get()), false},
        {"an element and its document", element, document3.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSameComObject(c.first, c.second), c.same);
        EXPECT_EQ(isSameComObject(c.second, c.first), c.same);
    }
}

TEST(WinServices, CreateDirectoryMakesParentsAndAcceptsWhatExists)
{
    TempDir dir;
    std::wstring base = fromUtf8(dir.path());
    EXPECT_TRUE(createDirectory(base + L"/a/b/c"));
    EXPECT_TRUE(fileExists(base + L"/a/b/c"));
    EXPECT_TRUE(createDirectory(base + L"/a/b/c/"));
    std::ofstream(dir.file("file")) << "x";
    // True means only that something has that name, not that it is a directory. The next check
    // shows the difference: nothing can be made below a file.
    EXPECT_TRUE(createDirectory(base + L"/file")) << "a file of that name";
    EXPECT_FALSE(createDirectory(base + L"/file/below"));
    // Only absolute paths are accepted; a relative one is refused rather than resolved against the
    // current directory.
    EXPECT_FALSE(createDirectory(L"relative/path"));
    EXPECT_FALSE(createDirectory(L""));
    EXPECT_FALSE(fileExists(base + L"/missing"));
    EXPECT_FALSE(fileExists(L""));
}

TEST(WinServices, ListDirectory)
{
    TempDir dir;
    std::wstring base = fromUtf8(dir.path());
    std::vector<std::wstring> paths;
    EXPECT_TRUE(listDirectory(base, paths));
    // Even an empty directory lists its "." and ".." entries, as full paths, so a caller that
    // wants only real content has to skip them.
    EXPECT_EQ(paths, (std::vector<std::wstring>{base + L"/.", base + L"/.."}));
    std::ofstream(dir.file("b.jpg")) << "x";
    std::ofstream(dir.file("a.png")) << "x";
    createDirectory(base + L"/sub");
    // The list is appended to, not replaced, so callers reusing a vector must clear it first. The
    // files are made as b, then a, but expected as a, then b: the result is sorted.
    paths = {L"kept"};
    EXPECT_TRUE(listDirectory(base, paths));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"kept", base + L"/.", base + L"/..", base + L"/a.png",
                                                base + L"/b.jpg", base + L"/sub"}));
    paths.clear();
    EXPECT_TRUE(listDirectory(base + L"/", paths));
    EXPECT_EQ(paths, (std::vector<std::wstring>{base + L"/.", base + L"/..", base + L"/a.png", base + L"/b.jpg",
                                                base + L"/sub"}));
    EXPECT_FALSE(listDirectory(base + L"/missing", paths));
    EXPECT_FALSE(listDirectory(base + L"/a.png", paths));
    // A path of 5001 characters is longer than Linux accepts and must fail rather than be cut
    // short.
    EXPECT_FALSE(listDirectory(L"/" + std::wstring(5000, L'x'), paths));
}

TEST(WinServices, FileUrls)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* url;
    };
    // Each pair is checked in both directions. Characters with a meaning in URLs (#, ? and %) are
    // escaped, and é is escaped as its two UTF-8 bytes, C3 and A9.
    const Case cases[] = {
        {L"/home/me/a b.jpg", L"file:///home/me/a%20b.jpg"},
        {L"/x/#1?%.png", L"file:///x/%231%3F%25.png"},
        {L"/t/\u00e9t\u00e9", L"file:///t/%C3%A9t%C3%A9"},
        {L"/", L"file:///"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathToUrl(c.path), c.url);
        EXPECT_EQ(urlToPath(c.url), c.path);
    }
    // These forms are only read, never produced: the scheme in any case, the host localhost, and
    // no host part at all. Another host or scheme gives an empty path, which is how both functions
    // report failure.
    EXPECT_EQ(urlToPath(L"FILE://localhost/etc/hosts"), L"/etc/hosts");
    EXPECT_EQ(urlToPath(L"file:/etc/hosts"), L"/etc/hosts");
    EXPECT_EQ(urlToPath(L"file://server/share/x"), L"");
    EXPECT_EQ(urlToPath(L"http://example.com/x"), L"");
    EXPECT_EQ(urlToPath(L"file:///a%00b"), L"/a") << "a decoded zero ends the path";
    EXPECT_EQ(pathToUrl(L"relative"), L"");
    EXPECT_EQ(pathToUrl(L"/" + std::wstring(3000, L'x')), L"");
}

TEST(WinServices, DateTexts)
{
    ScopedEnv zone("TZ", "UTC");
    // Changing TZ is not enough by itself; tzset makes the C library read it again before times
    // are formatted.
    tzset();
    EXPECT_EQ(formatLocalTime(0), L"Thu Jan 01 00:00:00 1970");
    // The fraction is dropped, not rounded: 0.9 of a second past 21:05:00 still shows 00 seconds.
    EXPECT_EQ(formatLocalTime(1785877500.9), L"Tue Aug 04 21:05:00 2026");
    test::TestClock clock(1785877500); // Tue Aug 04 2026, 21:05 UTC
    struct Case {
        double seconds;
        const wchar_t* expected;
    };
    // Today's times have no date but keep the two spaces before the hour. Hours 0 and 12 both show
    // as 12, told apart by am and pm. The last case is exactly 365 days before the clock, so
    // comparing only month and day would wrongly drop its date.
    const Case cases[] = {
        {1785877500, L"  9:05pm"},
        {1785805800, L"  1:10am"},            // 01:10 the same day
        {1785803400, L"  12:30am"},           // 00:30
        {1785846600, L"  12:30pm"},           // 12:30
        {1785670200, L"Aug 02  11:30am"},     // another day
        {1754341500, L"Aug 04  9:05pm"},      // the same date a year before is not today
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatMessageDate(c.seconds), c.expected) << c.seconds;
    tzset();
}

TEST(WinServices, ClipboardText)
{
    std::wstring text;
    EXPECT_TRUE(setClipboardText(L"h\u00e9llo"));
    ASSERT_TRUE(getClipboardText(text));
    EXPECT_EQ(text, L"h\u00e9llo");
    EXPECT_FALSE(setClipboardText(L"")) << "an empty text only empties";
    EXPECT_FALSE(getClipboardText(text));

    // The promises fix the order of the two threads: the clipboard is surely open in the other one
    // before the busy attempt, and is closed only after it. The join then makes sure it is closed
    // before the last attempt.
    std::promise<void> opened, release;
    std::thread holder([&] {
        shim::OpenClipboard(nullptr);
        opened.set_value();
        release.get_future().wait();
        shim::CloseClipboard();
    });
    opened.get_future().wait();
    EXPECT_FALSE(setClipboardText(L"busy"));
    release.set_value();
    holder.join();
    EXPECT_TRUE(setClipboardText(L"free"));
}

namespace {

// The argument arrives untyped, so the cast must match the promise whose address the test passes.
// Receiving the 7 there shows that the pointer came through unchanged.
void setFlag(void* flag)
{
    static_cast<std::promise<int>*>(flag)->set_value(7);
}

} // namespace

TEST(WinServices, StartThreadRunsTheFunctionElsewhere)
{
    std::promise<int> result;
    ASSERT_TRUE(startThread(&setFlag, &result));
    EXPECT_EQ(result.get_future().get(), 7);
    // The job records the id of the thread it runs on; running it directly in the caller would
    // give equal ids and fail.
    std::promise<std::thread::id> where;
    ASSERT_TRUE(startThread(Job([&] { where.set_value(std::this_thread::get_id()); })));
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
    // An empty job is refused at the call, so the caller learns of it from the result.
    EXPECT_FALSE(startThread(Job()));
}
