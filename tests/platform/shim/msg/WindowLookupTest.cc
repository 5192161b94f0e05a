// test-labels: platform-module
// Finding windows as another program of the desktop would: by class and
// title, from any thread, and the top-level window above a child.
#include "platform/shim/msg/Messages.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tesvara::shim;

namespace {

// Checks how windows are found by class and title and how GetAncestor climbs to a root. makeWindow
// registers a class with this plain procedure and creates a window whose style and parent argument
// decide whether it is top-level, owned or a child, the distinction both tests turn on.
LRESULT plainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A parent together with WS_CHILD makes a child; a parent without it makes an owned window, which
// still counts as top-level.
HWND makeWindow(const wchar_t* className, const wchar_t* title, DWORD style = 0, HWND parent = nullptr)
{
    WNDCLASSW windowClass = {0, plainProc, nullptr, className};
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, title, style, 0, 0, 100, 100, parent, nullptr, nullptr, nullptr);
}

} // namespace

TEST(WindowLookup, FindsTopLevelWindowsByClassAndTitleFromAnyThread)
{
    HWND first = makeWindow(L"LookupViewer", L"Viewer");
    HWND second = makeWindow(L"LookupViewer", L"Other");
    HWND child = makeWindow(L"LookupChild", L"Viewer", WS_CHILD, first);
    HWND owned = makeWindow(L"LookupOwned", L"Owned", 0, first);
    ASSERT_TRUE(first && second && child && owned);

    EXPECT_EQ(FindWindowW(L"lookupviewer", nullptr), first);
    EXPECT_EQ(FindWindowW(L"LookupViewer", L"Other"), second);
    EXPECT_EQ(FindWindowW(nullptr, L"Other"), second);
    EXPECT_EQ(FindWindowW(L"LookupViewer", L"other"), nullptr); // titles match exactly
    EXPECT_EQ(FindWindowW(L"LookupChild", nullptr), nullptr);   // children are not top-level
    EXPECT_EQ(FindWindowW(nullptr, L"Owned"), owned);            // owned windows are
    EXPECT_EQ(FindWindowW(L"LookupNone", nullptr), nullptr);

    // std::launch::async forces a separate thread, one that owns no windows, so the search cannot
    // depend on the caller's own.
    HWND fromThread = std::async(std::launch::async, [] { return FindWindowW(L"LookupViewer", L"Other"); }).get();
    EXPECT_EQ(fromThread, second);

    DestroyWindow(first);
    // The class now matches only the second window, so the search must have dropped the destroyed
    // one.
    EXPECT_EQ(FindWindowW(L"LookupViewer", nullptr), second);
    DestroyWindow(second);
    EXPECT_EQ(FindWindowW(L"LookupViewer", nullptr), nullptr);
}

TEST(WindowLookup, TheRootAncestorFollowsParentsButNotOwners)
{
    HWND owner = makeWindow(L"LookupFrame", L"");
    HWND top = makeWindow(L"LookupFrame", L"", 0, owner); // owned, not a child
    HWND child = makeWindow(L"LookupFrame", L"", WS_CHILD, top);
    HWND grandchild = makeWindow(L"LookupFrame", L"", WS_CHILD, child);
    ASSERT_TRUE(owner && top && child && grandchild);

    // Climbs from grandchild through child to top and stops there, since top's link to owner is
    // ownership and not parenthood.
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(nullptr, GA_ROOT), nullptr);
    DestroyWindow(owner);
    DestroyWindow(top);
}
