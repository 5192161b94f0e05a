#pragma once

// The mail views in a recording window of 400 x 700 pixels under the test
// clock, logged in at the fake messaging service on loopback, with Ann and
// Bob in the address book and attachments 31 to 34 whose thumbnails load:
//   class MailViewTest : public test::InboxUiTest {};
//   receive({message(1, 7, 1000, kAnn, L"Unread", L"hi")});
//   root.addChild(&view); frames();

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/utils/TextUtils.h"
#include "render/Layer2D.h"
#include "render/ProbeLayer.h"
#include "support/AttachmentTesting.h"
#include "support/BitmapLoaderFixture.h"
#include "support/MessagingServerTesting.h"
#include "support/PinnedFonts.h"
#include "support/RecordingWindow.h"
#include "support/TestClock.h"
#include "support/TestImages.h"

#include <memory>
#include <string>
#include <vector>

namespace tesvara::test {

class InboxUiTest : public BitmapLoaderFixture {
protected:
    static constexpr uint64_t kAnn = 2002, kBob = 2003;

    void SetUp() override
    {
        BitmapLoaderFixture::SetUp();
        usePinnedFonts();
        BitmapManager::instance().setInstalledFolder(fromUtf8(TESVARA_OUTPUT_DIR));
        server.serve("/thumb.png", encodePng(8, 4, std::vector<Rgba>(32, Rgba{})), "image/png");
        // From here on the service's queue is the program's.
        bed.reset(new ServerTestBed);
        me = bed->logIn();
        ContactManager::getInstance()->load(true);
        DsObjectManager::Objects people{sentContact(kAnn, L"Ann"), sentContact(kBob, L"Bob")};
        ContactManager::getInstance()->handleDsObjects(people);
        DsObjectManager::Objects attachments;
        for (uint64_t id : {31, 32, 33, 34}) {
            const boost::shared_ptr<Attachment> made = sentAttachment(id);
            made->ThumbnailUrls = {server.url("/thumb.png")};
            attachments.push_back(made);
        }
        receive(attachments);
        coverWindowInPixels(root, 400, 700);
        window.setRootLayer(&root);
    }
    // The test's views are gone by now.
    void TearDown() override
    {
        window.setRootLayer(nullptr);
        // The thumbnails' downloads end, and what the logout lets go is
        // deleted, on the service's queue, which goes first.
        MessagingReset::reset();
        BitmapManager& manager = BitmapManager::instance();
        EXPECT_TRUE(bed->runUntil([&] {
            return manager.inFlightCount() == 0 && manager.pendingCount() == 0 && shim::outsideWorkCount() == 0;
        }));
        bed->queue.runUntilIdle();
        bed.reset();
        BitmapLoaderFixture::TearDown();
    }

    // A message the service sent, to the user or, from the user, to Ann.
    boost::shared_ptr<Message> message(uint64_t id, uint64_t thread, uint64_t time, uint64_t sender,
                                       const std::wstring& status, const std::wstring& body,
                                       std::vector<TQInt64> attachments = {})
    {
        const boost::shared_ptr<Message> made =
            sentMessage(id, thread, time, sender, sender == me ? kAnn : me, attachments);
        made->Status = status;
        made->Body = body;
        return made;
    }
    void receive(const DsObjectManager::Objects& objects)
    {
        DsObjectManager::saveObjects(objects);
        bed->queue.runUntilIdle();
    }
    // Frames of 10 ms with the program's queue run between them.
    void frames(int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            clock.step(0.01);
            window.renderFrame();
            bed->queue.runUntilIdle();
        }
    }
    static TQInt64 localMessage(uint64_t id) { return MessageManager::getInstance()->localIdOf(TQInt64(id)); }
    static TQInt64 localContact(uint64_t id) { return ContactManager::getInstance()->localIdOf(TQInt64(id)); }

    std::unique_ptr<ServerTestBed> bed;
    uint64_t me = 0;
    TestClock clock;
    RecordingWindow window{400, 700};
    Layer2D root;
};

} // namespace tesvara::test
