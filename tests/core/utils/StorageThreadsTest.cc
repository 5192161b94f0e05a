// test-labels: core-prefs threads
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/StorageIE.h"
#include "support/ScopedRegistry.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/thread/barrier.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <string>
#include <vector>

using namespace tesvara;
using tesvara::test::ScopedRegistry;
using tesvara::test::TempDir;

namespace {

const int writesPerThread = 16;

// Each writer sets keys of its own and, in step with the other writer, keys
// that neither has written before, so both race to create the same rows.
void writeValues(Storage& store, int writer, boost::barrier& step, std::atomic<int>& failures)
{
    for (int i = 0; i < writesPerThread; ++i) {
        std::wstring own = L"w" + std::to_wstring(writer) + L"-" + std::to_wstring(i);
        std::wstring shared = L"shared-" + std::to_wstring(i);
        std::wstring value = std::to_wstring(writer);
        step.wait();
        if (!store.setValue(L"Prefs", L"Shared", shared, value))
            ++failures;
        step.wait();
        if (!store.setValue(L"Stats", L"Overview", shared, value))
            ++failures;
        if (!store.setValue(L"Prefs", L"Own", own, own))
            ++failures;
        if (!store.addValue(L"Stats", L"Searches", own, own))
            ++failures;
    }
}

void checkEveryValueStored(Storage& store)
{
    for (int writer = 0; writer < 2; ++writer) {
        for (int i = 0; i < writesPerThread; ++i) {
            std::wstring own = L"w" + std::to_wstring(writer) + L"-" + std::to_wstring(i);
            std::wstring value;
            EXPECT_TRUE(store.getValue(L"Prefs", L"Own", own, value)) << own;
            EXPECT_EQ(value, own);
        }
    }
    Storage::ValueList shared, overview, searches;
    EXPECT_TRUE(store.getGroupValues(L"Prefs", L"Shared", shared));
    EXPECT_EQ(shared.size(), static_cast<size_t>(writesPerThread));
    // One statistics row per key, however the writers interleaved.
    EXPECT_TRUE(store.getGroupValues(L"Stats", L"Overview", overview));
    EXPECT_EQ(overview.size(), static_cast<size_t>(writesPerThread));
    for (const auto& row : overview)
        EXPECT_TRUE(row.second == L"0" || row.second == L"1") << row.second;
    EXPECT_TRUE(store.getGroupValues(L"Stats", L"Searches", searches));
    EXPECT_EQ(searches.size(), 2u * writesPerThread);
}

// Runs one writer on each store (the same store twice, or two stores on one
// file) at once; the number of writes that failed.
int writeConcurrently(Storage& first, Storage& second)
{
    boost::barrier step(2);
    std::atomic<int> failures(0);
    boost::thread one([&] { writeValues(first, 0, step, failures); });
    boost::thread two([&] { writeValues(second, 1, step, failures); });
    one.join();
    two.join();
    return failures.load();
}

} // namespace

// The process-wide store is written from the program's thread and from
// whichever thread sets the effects mode.
TEST(StorageThreads, TwoThreadsShareOneStore)
{
    ScopedRegistry registry;
    TempDir dir;
    StorageIE browser;
    Storage store(fromUtf8(dir.file("prefs.sqlite")), browser);
    store.open();

    EXPECT_EQ(writeConcurrently(store, store), 0);
    checkEveryValueStored(store);
}

// Two connections to one file, as two processes of one user have.
TEST(StorageThreads, TwoStoresOnOneFile)
{
    ScopedRegistry registry;
    TempDir dir;
    StorageIE browser;
    Storage first(fromUtf8(dir.file("prefs.sqlite")), browser);
    Storage second(fromUtf8(dir.file("prefs.sqlite")), browser);
    first.open();
    second.open();

    EXPECT_EQ(writeConcurrently(first, second), 0);
    checkEveryValueStored(first);
}

TEST(StorageThreads, FirstUseFromSeveralThreadsMakesOneStore)
{
    const int threads = 4;
    boost::barrier start(threads);
    std::vector<Storage*> seen(threads, nullptr);
    std::vector<boost::thread> users;
    for (int i = 0; i < threads; ++i) {
        users.emplace_back([&, i] {
            start.wait();
            seen[i] = Storage::getInstance();
        });
    }
    for (boost::thread& user : users)
        user.join();
    ASSERT_NE(seen[0], nullptr);
    for (Storage* store : seen)
        EXPECT_EQ(store, seen[0]);
}
