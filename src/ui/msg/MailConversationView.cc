/*
 * Feeds one thread's messages to a list view and rebuilds the list whenever the thread's cache
 * reports a change. setThread moves the signal connection and the attachment feed to the new
 * thread, then runs the same threadChanged as the signal does. There the iterator hands out local
 * ids as row keys, decides on headers and gathers unread ids. The list calls back with those keys
 * for heights and cells, which are resolved through the shared message caches.
 */
#include "ui/msg/MailConversationView.h"

#include "core/msg/MessageManager.h"
#include "core/msg/message/AttachmentContentFeed.h"
#include "core/msg/message/AttachmentFeedRegistry.h"
#include "core/msg/message/Message.h"
#include "render/Window.h"
#include "ui/msg/InboxMessageCache.h"
#include "ui/msg/InboxThreadCache.h"
#include "ui/msg/MailMessageCell.h"

#include <string>
#include <vector>

namespace tesvara {

namespace {

// Messages of one sender closer than this share the first one's header.
const int64_t kHeaderSeconds = 300;

// The thread's messages oldest first as row keys; decides which show a
// header and collects the unread ones.
class MessageIterator : public ListView::Iterator {
public:
    MessageIterator(const TQInt64& threadId, std::vector<TQInt64>* unread)
        : messages_(MessageManager::Iterator::SORT_THREAD_ASCENDING, threadId), unread_(unread)
    {
    }

    uint64_t next() override
    {
        Message* message = messages_.next();
        if (!message)
            return 0;
        const boost::shared_ptr<InboxMessageCache> cache = InboxMessageCache::getOrCreate(message->LocalId);
        bool header = true;
        if (previous_ && previous_->senderId() == cache->senderId()) {
            // The gap is measured to the message just before, not to the first of the run: stamps
            // 0, 200 and 450 from one sender share one header, since the gaps are 200 and 250. A
            // gap of exactly 300, or a stamp that runs backwards, starts a new header.
            const int64_t apart =
                static_cast<int64_t>(cache->time().value()) - static_cast<int64_t>(previous_->time().value());
            header = apart < 0 || apart >= kHeaderSeconds;
        }
        cache->setShowHeader(header);
        if (message->Status != L"Read")
            unread_->push_back(message->LocalId);
        // Also keeps this cache, with its header flag, alive until the next step.
        previous_ = cache;
        return message->LocalId.value();
    }

private:
    MessageManager::Iterator messages_;
    std::vector<TQInt64>* unread_;
    boost::shared_ptr<InboxMessageCache> previous_;
};

} // namespace

MailConversationView::MailConversationView()
{
    messageList_.setDelegate(this);
    messageList_.setPinMode(ListView::PinBottom);
    addChild(&messageList_);
}

MailConversationView::~MailConversationView()
{
    if (thread_)
        thread_->changed.disconnect(this);
    // The map of listed messages is destroyed before the list, so a late rowRemoved would touch a
    // dead map.
    messageList_.setDelegate(nullptr);
    messageList_.removeFromParent();
}

void MailConversationView::setThread(const boost::shared_ptr<InboxThreadCache>& thread)
{
    if (thread == thread_)
        return;
    if (thread_)
        thread_->changed.disconnect(this);
    thread_ = thread;
    // The feed must be in place before threadChanged, because each cell reads it in its
    // constructor.
    attachmentFeed_.reset();
    if (thread_) {
        attachmentFeed_ = AttachmentFeedRegistry::instance()->feedForThread(thread_->threadId());
        thread_->changed.connect(this, &MailConversationView::threadChanged);
    }
    threadChanged(thread_.get());
    messageList_.reloadRowHeights();
}

void MailConversationView::threadChanged(InboxThreadCache*)
{
    std::vector<TQInt64> unread;
    MessageIterator messages(thread_ ? thread_->threadId() : TQInt64(), &unread);
    messageList_.reloadData(messages);
    // The ids are gathered by next() while the list reloads, so the vector is still empty before
    // that call.
    if (!unread.empty())
        MessageManager::getInstance()->setStatus(unread, L"Read");
}

float MailConversationView::rowHeight(ListView* list, uint64_t key)
{
    return MailMessageCell::heightFor(*InboxMessageCache::getOrCreate(TQInt64(key)), list->contentView().bounds.width);
}

ListViewCell* MailConversationView::cellForRow(ListView*, uint64_t key)
{
    return new MailMessageCell(InboxMessageCache::getOrCreate(TQInt64(key)), this);
}

bool MailConversationView::loadMore(ListView*)
{
    // The iterator already delivers the whole thread, which leaves nothing to fetch later.
    return false;
}

bool MailConversationView::rowClicked(ListView*, uint64_t)
{
    return false;
}

void MailConversationView::rowInserted(ListView*, uint64_t key)
{
    // While it is held, getOrCreate returns this same object; a new one would start with
    // showHeader set and lose the iterator's decision.
    listedMessages_[key] = InboxMessageCache::getOrCreate(TQInt64(key));
}

void MailConversationView::rowRemoved(ListView*, uint64_t key)
{
    listedMessages_.erase(key);
}

void MailConversationView::layout()
{
    messageList_.setFrame(0.0f, 0.0f, bounds.width, bounds.height);
}

void MailConversationView::draw(Window* window_)
{
    window_->setColor(1.0f, 1.0f, 1.0f, 0.1f);
    const Rect list = messageList_.frame();
    window_->drawQuad(Quad::fromRect(Rect(0.0f, list.y + list.height, bounds.width, 1.0f), 0.0f));
    // Restores opaque white, or whatever is drawn next would inherit the faint tint.
    window_->setColor(1.0f, 1.0f, 1.0f, 1.0f);
}

bool MailConversationView::mouseDown(LayerEvent&)
{
    if (replyField_)
        replyField_->setFocused(true);
    // Not consumed, so the press can still be handled elsewhere.
    return false;
}

} // namespace tesvara
