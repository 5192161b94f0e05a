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

#include <string>
#include <vector>

namespace tesvara::test {

class ServerTestBed {
public:
    explicit ServerTestBed(const std::string& settings = std::string(), bool storeObjects = false)
        : db_(fromUtf8(dir_.file("msg.db")))
    {
        previousDb_ = DsObjectDb::setInstanceForTesting(&db_);
        PollManager::getInstance()->resetForTesting();
        LoginManager::getInstance()->clearRepliesForTesting();
        TQServerApi::setNoticeHook([this](const std::wstring& text, const std::string& icon) {
            notices.push_back(toUtf8(text) + " [" + icon + "]");
        });
        service.configure(queue, settings,
                          storeObjects ? "<DsObjectDb><DsObjects>true</DsObjects></DsObjectDb>" : "");
    }
    ~ServerTestBed()
    {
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

    bool runUntil(const std::function<bool()>& condition) { return runQueueUntil(queue, condition); }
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
    DsObjectDb db_;
    DsObjectDb* previousDb_ = nullptr;
};

} // namespace tesvara::test
