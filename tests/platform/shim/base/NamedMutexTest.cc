// test-labels: platform-module threads
// Named mutexes: one name for every process of the user, as the update
// dialog relies on to be shown by one process at a time; ownership by one
// thread, taken again by its owner, released by its owner only.
#include "platform/shim/base/LastError.h"
#include "platform/shim/base/NamedMutex.h"

#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace

// Opens the mutex named by PROBE_NAME with a request to own it and reports
// whether the name existed and whether this process could take it.
TESVARA_CHILD_MAIN(probeMutex)
{
    const char* name = std::getenv("PROBE_NAME");
    HANDLE mutex = CreateMutexW(nullptr, TRUE, wide(name ? name : "").c_str());
    if (!mutex) {
        std::printf("failed %u\n", GetLastError());
        return 0;
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const bool owned = WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
    std::printf("%s %s\n", existed ? "exists" : "new", owned ? "owned" : "busy");
    CloseHandle(mutex);
    return 0;
}

class NamedMutexTest : public ::testing::Test {
protected:
    std::string probe(const std::string& name)
    {
        std::string output;
        EXPECT_EQ(test::runChild("probeMutex", {{"PROBE_NAME", name}}, &output), 0);
        return output;
    }

    test::TempDir runtime;
    test::ScopedEnv runtimeVariable{"XDG_RUNTIME_DIR", runtime.path().c_str()};
};

TEST_F(NamedMutexTest, AnotherProcessSeesTheNameAndItsOwner)
{
    HANDLE mine = CreateMutexW(nullptr, TRUE, L"Local\\UpdateDialogMutex");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

    // Owned here: the other process finds the name and cannot take it; the
    // same holds under the other spellings of the name.
    EXPECT_EQ(probe("Local\\UpdateDialogMutex"), "exists busy\n");
    EXPECT_EQ(probe("UpdateDialogMutex"), "exists busy\n");
    EXPECT_EQ(probe("Global\\UpdateDialogMutex"), "exists busy\n");
    EXPECT_EQ(probe("Local\\OtherMutex"), "new owned\n");

    // Released but open: the name exists, ownership is free.
    ASSERT_TRUE(ReleaseMutex(mine));
    EXPECT_EQ(probe("Local\\UpdateDialogMutex"), "exists owned\n");

    // Closed: the name is gone with its last handle.
    ASSERT_TRUE(CloseHandle(mine));
    EXPECT_EQ(probe("Local\\UpdateDialogMutex"), "new owned\n");

    // Ownership belongs to the thread, not the handle: it lasts while the
    // process has a handle open and ends with the last one.
    HANDLE closedOwned = CreateMutexW(nullptr, TRUE, L"Local\\UpdateDialogMutex");
    HANDLE second = CreateMutexW(nullptr, FALSE, L"Local\\UpdateDialogMutex");
    ASSERT_TRUE(closedOwned && second);
    CloseHandle(closedOwned);
    EXPECT_EQ(probe("Local\\UpdateDialogMutex"), "exists busy\n");
    CloseHandle(second);
    EXPECT_EQ(probe("Local\\UpdateDialogMutex"), "new owned\n");
}

TEST_F(NamedMutexTest, InOneProcessTheNameGivesTheSameMutex)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Local\\Shared");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // A second creation with ownership asked for gets the existing mutex
    // and does not own it from another thread.
    auto other = std::async(std::launch::async, [] {
        HANDLE again = CreateMutexW(nullptr, TRUE, L"Shared");
        const DWORD error = GetLastError();
        const DWORD wait = WaitForSingleObject(again, 0);
        const BOOL released = ReleaseMutex(again);
        const DWORD releaseError = GetLastError();
        CloseHandle(again);
        return std::to_string(error) + " " + std::to_string(wait) + " " + std::to_string(released) + " "
            + std::to_string(releaseError);
    });
    EXPECT_EQ(other.get(), std::to_string(ERROR_ALREADY_EXISTS) + " " + std::to_string(WAIT_TIMEOUT) + " 0 "
                               + std::to_string(ERROR_NOT_OWNER));

    // The owner takes it again and must release it as often.
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(first));
    auto stillHeld = std::async(std::launch::async, [first] { return WaitForSingleObject(first, 0); });
    EXPECT_EQ(stillHeld.get(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A waiting thread gets it once the owner lets go.
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [first, &waiting] {
        waiting.set_value();
        const DWORD result = WaitForSingleObject(first, INFINITE);
        ReleaseMutex(first);
        return result;
    });
    waiting.get_future().wait();
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(waiter.get(), WAIT_OBJECT_0);
    CloseHandle(first);
}

TEST_F(NamedMutexTest, RefusedNamesAndAnUnsafeLockFolder)
{
    struct Case {
        std::wstring name;
        DWORD error;
    } cases[] = {
        {L"Local\\", static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
        {L"", static_cast<DWORD>(ERROR_INVALID_PARAMETER)},
        {L"Local\\" + std::wstring(kMaxMutexNameBytes + 1, L'n'), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE)},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, c.name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    HANDLE longest = CreateMutexW(nullptr, FALSE, (L"Local\\" + std::wstring(kMaxMutexNameBytes, L'n')).c_str());
    EXPECT_NE(longest, nullptr);
    CloseHandle(longest);

    // A lock folder others may write to is not used.
    test::TempDir open;
    ASSERT_EQ(::mkdir((open.path() + "/tesvara-objects").c_str(), 0755), 0);
    ::chmod((open.path() + "/tesvara-objects").c_str(), 0755);
    test::ScopedEnv elsewhere("XDG_RUNTIME_DIR", open.path().c_str());
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, L"Local\\UpdateDialogMutex"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Unnamed mutexes need no folder.
    HANDLE unnamed = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(ReleaseMutex(unnamed));
    CloseHandle(unnamed);
}
