#pragma once

// The messaging client against the fake service, with the program's queue in
// the test's hands:
//   test::ServerTestBed bed;             // "<Gzip>true</Gzip>" adds settings
//   const uint64_t user = bed.logIn();   // an account, its session, "Logged In"
//   TQServerApi::getInstance()->list(L"Contacts", 0, false, 0, -1);
//   ASSERT_TRUE(bed.runUntil([&] { return ...; }));

#include "core/msg/db/DsObjectDb.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/msg/net/TQServerApiAsync.h"
#include "core/msg/poll/PollManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/ManualThreadQueue.h"
#include "support/FakeMessagingService.h"
#include "support/MessagingTesting.h"
#include "support/TestClock.h"

#include <memory>
#include <string>
#include <vector>

namespace tesvara::test {

class ServerTestBed {
public:
    // `domains`: further configuration domains as XML elements.
    explicit ServerTestBed(const std::string& settings = std::string(), bool storeObjects = false,
                           const std::string& domains = std::string())
        : db_(new DsObjectDb(fromUtf8(dir_.file("msg.db"))))
    {
        previousDb_ = DsObjectDb::setInstanceForTesting(db_.get());
        TQServerApi::setNoticeHook([this](const std::wstring& text, const std::string& icon) {
            notices.push_back(toUtf8(text) + " [" + icon + "]");
        });
        service.configure(queue, settings,
                          (storeObjects ? "<DsObjectDb><DsObjects>true</DsObjects></DsObjectDb>" : "") + domains);
        PollManager::getInstance()->reconfigureForTesting();
    }
    ~ServerTestBed()
    {
        // No reply is left to arrive after the test.
        settle();
        PollManager::getInstance()->detachFromLogin();
        TQServerApiAsync::getInstance()->restartForTesting();
        queue.runUntilIdle();
        TQServerApi::setNoticeHook(TQServerApi::NoticeHook());
        DsObjectDb::setInstanceForTesting(previousDb_);
        const std::string none = "<Tesvara/>";
        ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(none.begin(), none.end())));
    }
    ServerTestBed(const ServerTestBed&) = delete;
    ServerTestBed& operator=(const ServerTestBed&) = delete;

    // An account with an open session whose keys the client holds, and the
    // user logged in.
    uint64_t logIn()
    {
        const uint64_t user = service.addAccount("ann", "pw");
        service.openSession(user, "session", "secret");
        test::logIn(user);
        return user;
    }

    // As a new process over the same data folder: the store opened again,
    // the login and poll managers at their first values, nothing held.
    void restartProcess()
    {
        settle();
        PollManager::getInstance()->detachFromLogin();
        TQServerApiAsync::getInstance()->restartForTesting();
        queue.runUntilIdle();
        LoginManager::getInstance()->restartForTesting();
        MessagingReset::reset();
        db_.reset(new DsObjectDb(fromUtf8(dir_.file("msg.db"))));
        DsObjectDb::setInstanceForTesting(db_.get());
        PollManager::getInstance()->reconfigureForTesting();
    }

    // How many "Type/Method" requests reached the service.
    int sent(const std::string& kind) const
    {
        int count = 0;
        for (const FakeMessagingService::Request& request : service.requests())
            count += request.type + "/" + request.method == kind;
        return count;
    }

    bool runUntil(const std::function<bool()>& condition) { return runQueueUntil(queue, condition); }
    // Runs the queue until every request posted has its reply handled.
    bool settle()
    {
        const bool settled = runUntil(
            [] { return TQServerApi::completedForTesting() == TQServerApi::postedForTesting(); });
        queue.runUntilIdle();
        return settled;
    }
    // Waits until `count` more replies than `before` have completed.
    bool waitForReplies(unsigned before, unsigned count)
    {
        return runUntil([&] { return TQServerApi::completedForTesting() >= before + count; });
    }

    ManualThreadQueue queue;
    MessagingReset reset;
    FakeMessagingService service;
    std::vector<std::string> notices;

private:
    TempDir dir_;
    std::unique_ptr<DsObjectDb> db_;
    DsObjectDb* previousDb_ = nullptr;
};

} // namespace tesvara::test
