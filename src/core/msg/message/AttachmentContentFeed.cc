/*
 * Turns the attachments of one message thread into feed items for the viewer. connectSignals fills
 * the feed and then subscribes to change and login signals; a change batch runs the same rebuild
 * in onNotifications, which walks the thread's messages in ascending order. The rebuild fills the
 * item list and messageIndex_ together, as the index holds positions in that list, and clear
 * empties both. The URL lists of a new attachment are cut down to web addresses before it becomes
 * an item. A second pass may later add stream addresses to YouTube items.
 */
#include "core/msg/message/AttachmentContentFeed.h"

#include "core/msg/MessageManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentFeedRegistry.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/utils/Url.h"
#include "feeds/ContentItem.h"
#include "feeds/YouTubeVideoUrl.h"

#include <algorithm>

namespace tesvara {

namespace {

const std::wstring kHiResKey = L"hiResContentUrls";

void keepWebUrls(std::vector<std::wstring>& urls)
{
    urls.erase(std::remove_if(urls.begin(), urls.end(), [](const std::wstring& url) { return !isWebUrl(url); }),
               urls.end());
}

// Attachments come from other users: their item may point only at the web,
// never at local files or other schemes.
Attachment withWebUrlsOnly(const Attachment& attachment)
{
    Attachment safe(attachment);
    keepWebUrls(safe.ThumbnailUrls);
    keepWebUrls(safe.MidResContentUrls);
    keepWebUrls(safe.HiResContentUrls);
    if (!safe.HiResMeta.empty() && !isWebUrl(safe.HiResMeta)) {
        // Its full-size URLs were to come from that page, which is not read.
        safe.HiResMeta.clear();
        // toContentItem passes on the high-resolution URLs when HiResMeta is empty, so clearing
        // the meta address alone would bring this list into the item.
        safe.HiResContentUrls.clear();
    }
    return safe;
}

} // namespace

AttachmentContentFeed::AttachmentContentFeed(const std::wstring& url)
    : RelativePagingTwoPassContentFeed(ContentSourceAttachment, url)
{
    // The registry passes the id's decimal text as the URL, so parsing it gives back the key under
    // which the registry files this feed.
    threadId_.setFromString(url);
}

AttachmentContentFeed::~AttachmentContentFeed()
{
    // The last shared pointer is gone by now, so the registry's weak pointer to this feed has
    // expired and forget can erase it.
    AttachmentFeedRegistry::instance()->forget(threadId_);
    messageIndex_.clear();
    disconnect_all();
}

void AttachmentContentFeed::clear()
{
    RelativePagingTwoPassContentFeed::clear();
    messageIndex_.clear();
}

bool AttachmentContentFeed::parsePage(const boost::shared_ptr<DomDocument>&, const std::wstring&, std::wstring&,
                                      std::wstring&, std::vector<ItemPtr>&)
{
    return true;
}

void AttachmentContentFeed::secondPass(const boost::shared_ptr<DomDocument>&, const std::wstring& pageText,
                                       const ItemPtr& item, const std::wstring& key)
{
    if (key != kHiResKey || item->getInt(L"contentSource") != ContentSourceYouTube)
        return;
    // Success is read from the list's length: 0 URLs before and 1 after sends the signal, 0 and 0
    // does not.
    const size_t before = item->getStringList(kHiResKey).size();
    resolveYouTubeVideoUrl(pageText, item);
    if (item->getStringList(kHiResKey).size() == before)
        return;
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    itemPropertyLoaded.emit(self, item, key);
}

// Needs a shared pointer to own the feed already, because the first fill calls shared_from_this;
// it therefore cannot be part of the constructor.
void AttachmentContentFeed::connectSignals()
{
    // The managers follow the log-out first: made before the feed connects,
    // they have emptied themselves when the feed hears of it.
    MessageManager::getInstance();
    AttachmentManager::getInstance();
    onNotifications(DsObjectManager::Notifications());
    DsObjectManagerT<Message>::objectsChanged.connect(this, &AttachmentContentFeed::onNotifications);
    DsObjectManagerT<Attachment>::objectsChanged.connect(this, &AttachmentContentFeed::onNotifications);
    loginStateChanged.connect(this, &AttachmentContentFeed::onLoginStateChanged);
}

void AttachmentContentFeed::onNotifications(const DsObjectManager::Notifications&)
{
    // The items shown, by attachment; the first of two with one id wins.
    std::map<TQInt64, ItemPtr> shown;
    for (const ItemPtr& item : items_) {
        TQInt64 attachmentId;
        attachmentId.setFromString(item->getString(L"attachmentId"));
        shown.insert(std::make_pair(attachmentId, item));
    }
    // Must follow the loop above, which reads the items that this call removes.
    clear();

    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    int count = 0;
    MessageManager::Iterator messages(MessageManager::Iterator::SORT_THREAD_ASCENDING, threadId_);
    while (Message* message = messages.next()) {
        // Noted before the attachments are added, so it is the position the next item will get.
        // Messages with 2, 0 and 1 attachments get 0, 2 and 2.
        messageIndex_[message->LocalId] = count;
        for (const boost::shared_ptr<Attachment>& attachment : message->attachments()) {
            ItemPtr item;
            const auto found = shown.find(attachment->LocalId);
            if (found != shown.end()) {
                item = found->second;
                // An item object enters the list once: if a second message carries the same
                // attachment, it gets a new item.
                shown.erase(found);
            } else {
                item = withWebUrlsOnly(*attachment).toContentItem(self);
            }
            addItem(item, url(), true);
            ++count;
        }
    }
    markAllLoaded();
    updated.emit(self);
}

void AttachmentContentFeed::onLoginStateChanged(const std::wstring& stateName)
{
    if (stateName != LoginManager::kNotLoggedIn)
        return;
    clear();
    markAllLoaded();
    const boost::shared_ptr<ContentFeed> self = shared_from_this();
    updated.emit(self);
}

AttachmentContentFeed::ItemPosition AttachmentContentFeed::firstItemOfMessage(const TQInt64& messageId) const
{
    const auto found = messageIndex_.find(messageId);
    if (found == messageIndex_.end())
        return items_.end();
    // The clamp keeps the iterator inside the list: position 5 with 3 items gives the end.
    return items_.begin() + std::min(found->second, static_cast<int>(items_.size()));
}

} // namespace tesvara
