/*
 * Generates load for the message manager. A run taken from the table is performed by a fresh
 * sender, whose constructor fills the canned attachments before any message is built. The sending
 * loop then makes numbered texts for generated mail addresses and hands them over in small
 * batches, so memory here holds one batch rather than the whole run.
 */
#include "core/msg/test/TestMessageSender.h"

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactRoute.h"
#include "core/msg/message/SendMessageW.h"
#include "core/utils/TextUtils.h"

namespace tesvara {

namespace {

// Only the fields that differ between the canned pictures are parameters; those not assigned here
// keep what Attachment's own constructor gives them.
Attachment cannedAttachment(const std::wstring& title, const std::wstring& contentId, const std::wstring& weblink,
                            int contentSource, const std::vector<std::wstring>& thumbnails,
                            const std::vector<std::wstring>& fullSize)
{
    Attachment attachment;
    attachment.Title = title;
    attachment.ContentId = contentId;
    attachment.Weblink = weblink;
    attachment.MimeType = L"image";
    attachment.RoleType = 1;
    attachment.ContentType = 1;
    attachment.ContentSource = contentSource;
    attachment.ThumbnailUrls = thumbnails;
    attachment.HiResContentUrls = fullSize;
    return attachment;
}

const char kMailDomain[] = "tesvara.example.com";

} // namespace

// The table is built on the first call and lives until the process ends, so callers may keep the
// reference or a Run from it.
const std::vector<TestMessageSender::Run>& TestMessageSender::runs()
{
    static const std::vector<Run> table = {
        {"foo_", 1, 2, 3},          {"test50_", 50, 500, 3},      {"test100_", 100, 1000, 3},
        {"test300_", 300, 2000, 3}, {"test500_", 500, 5000, 3},   {"test2000_", 2000, 10000, 3},
        {"test10000_", 10000, 50000, 3},
    };
    return table;
}

void TestMessageSender::perform(const Run& run)
{
    TestMessageSender sender;
    sender.sendTestMessages(run.contacts, run.messages, run.attachmentsPerMessage, run.prefix);
}

// The list must not stay empty, because sendTestMessages takes an index modulo its size. The batch
// size must be at least 1: the size test follows a push, so 0 would never match and the whole run
// would pile up in one batch.
TestMessageSender::TestMessageSender()
    : batchSize_(2)
{
    attachments_.push_back(cannedAttachment(
        L"Harbour at dusk", L"5403218877", L"http://photos.example.org/people/ingrid/5403218877/", 6,
        {L"http://farm5.photos.example.org/4102/5403218877_7d1e2a_s.jpg",
         L"http://farm5.photos.example.org/4102/5403218877_7d1e2a_t.jpg",
         L"http://farm5.photos.example.org/4102/5403218877_7d1e2a_sq.jpg"},
        {L"http://farm5.photos.example.org/4102/5403218877_7d1e2a_b.jpg",
         L"http://farm5.photos.example.org/4102/5403218877_0a9c3e_o.jpg",
         L"http://farm5.photos.example.org/4102/5403218877_7d1e2a.jpg",
         L"http://farm5.photos.example.org/4102/5403218877_7d1e2a_m.jpg"}));
    attachments_.push_back(cannedAttachment(
        L"Lighthouse in fog", L"tbn:Qx7aP0", L"http://www.example.net/travel/lighthouses.html", 1,
        {L"http://images.example.com/thumb?q=tbn:Qx7aP0"}, {L"http://www.example.net/travel/lighthouse_fog.jpg"}));
    attachments_.push_back(cannedAttachment(
        L"Northern lights study", L"d2k9f1", L"http://gallery.example.com/art/northern-lights-study-d2k9f1", 13,
        {L"http://th.gallery.example.com/fs70/150/i/2026/northern_lights_study.jpg"},
        {L"http://fc.gallery.example.com/fs70/i/2026/northern_lights_study.jpg"}));
}

void TestMessageSender::sendTestMessages(int contacts, int messages, int attachmentsPerMessage,
                                         const std::string& prefix)
{
    // Zero contacts would make the modulo below divide by zero.
    if (contacts <= 0 || messages <= 0)
        return;
    std::vector<Attachment> attachments;
    // Cycles through the canned list: a count of 5 takes entries 0, 1, 2, 0, 1. Zero or a negative
    // count leaves the messages without attachments.
    for (int i = 0; i < attachmentsPerMessage; ++i)
        attachments.push_back(attachments_[i % attachments_.size()]);

    std::vector<SendMessageW> batch;
    for (int j = 0; j < messages; ++j) {
        // Addresses are numbered from 1 and reused in turn. With 50 contacts, j = 49 gives
        // "test50_50" and j = 50 starts again at "test50_1", so 500 messages put 10 on each
        // address.
        const std::wstring address =
            fromUtf8(prefix + std::to_string(j % contacts + 1) + "@" + kMailDomain);
        const SendMessageW message(
            L"Here are a few pictures from the trip, have a look when you find the time. This is message "
                + std::to_wstring(j + 1),
            TQInt64(), {}, {}, {}, {EmailRoute(address)}, attachments);
        batch.push_back(message);
        if (batch.size() == batchSize_) {
            MessageManager::getInstance()->sendMessages(batch);
            // Without this the next batch would send these messages again and, having grown past
            // the size tested for, would not go out until the loop ends.
            batch.clear();
        }
    }
    if (!batch.empty())
        MessageManager::getInstance()->sendMessages(batch);
}

} // namespace tesvara
