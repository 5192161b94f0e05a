// test-labels: msg-store threads
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/msg/login/LoginStore.h"
#include "core/utils/TextUtils.h"
#include "support/LogLines.h"
#include "support/MessagingTesting.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tesvara;

// The program's thread stores the login while the server worker writes a
// List reply's rows: the batches stay whole and nothing fails.
TEST(DsObjectDbThreads, TheLoginAndObjectBatchesFromTwoThreads)
{
    test::TempDir dir;
    test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");
    test::LogLines lines;
    DsObjectDb db(fromUtf8(dir.file("threads.db")));
    // The worker writes 40 batches of 25 rows, 1000 in all, while this thread stores 200 logins.
    const int kBatches = 40, kRows = 25, kLogins = 200;

    // Filled by the worker alone and read after the join, so it needs no lock.
    std::vector<bool> committed;
    std::thread worker([&] {
        for (int batch = 1; batch <= kBatches; ++batch) {
            db.beginTransaction();
            db.remove(batch, L"Contact");
            // All rows of a batch carry the same tag. An object may hold several values for one
            // tag, so they must add up and not replace one another.
            for (int row = 0; row < kRows; ++row)
                db.store(DsObjectStore(batch, L"Contact", L"Alt", std::to_wstring(row)));
            committed.push_back(db.commitTransaction());
        }
    });
    for (int i = 0; i < kLogins; ++i) {
        db.store(LoginStore(5, L"s" + std::to_wstring(i), L"k" + std::to_wstring(i)));
        // The worker does not touch the login, so user 5 is expected at any point between its
        // batches.
        LoginStore read;
        db.retrieve(read);
        EXPECT_EQ(read.userId(), TQInt64(5));
    }
    worker.join();

    EXPECT_EQ(committed, std::vector<bool>(kBatches, true));
    LoginStore last;
    db.retrieve(last);
    // Logins are numbered from 0, so the last of 200 has the key s199.
    EXPECT_EQ(last.sessionKey(), L"s" + std::to_wstring(kLogins - 1));
    size_t rows = 0;
    for (int batch = 1; batch <= kBatches; ++batch) {
        std::vector<DsObjectStore> stored;
        db.retrieve(batch, L"Contact", stored);
        rows += stored.size();
    }
    // A lost or half-written batch would bring the sum below 1000.
    EXPECT_EQ(rows, static_cast<size_t>(kBatches * kRows));
    EXPECT_FALSE(lines.contains("sqlite3 error"));
}
