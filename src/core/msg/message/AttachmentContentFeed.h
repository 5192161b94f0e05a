#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/dsobject/TQInt.h"
#include "core/utils/sigslot.h"
#include "feeds/RelativePagingTwoPassContentFeed.h"

#include <map>
#include <string>
#include <vector>

namespace tesvara {

// The media attached to the messages of one conversation thread, as a feed
// the viewer can show. Its URL is the thread id's decimal text. The whole
// list is rebuilt on every change batch of messages and attachments, reusing
// the item objects of attachments already shown, so that the viewer's cells,
// requests and second-pass results stay valid; it empties itself when the
// user logs out. Made and kept track of by AttachmentFeedRegistry.
// Program's thread only.
class AttachmentContentFeed : public RelativePagingTwoPassContentFeed, public sigslot::has_slots<> {
public:
    typedef std::vector<ItemPtr>::const_iterator ItemPosition;

    explicit AttachmentContentFeed(const std::wstring& url);
    // Leaves the registry.
    ~AttachmentContentFeed() override;

    // Removes the items and the message index.
    void clear() override;
    // The feed has no pages: nothing to read.
    bool parsePage(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageUrl,
                   std::wstring& previousUrl, std::wstring& nextUrl, std::vector<ItemPtr>& items) override;
    // A video site's watch page gives its item's stream address. Only a
    // filled key is announced; otherwise the key stays unanswered, as after
    // a failed detail load, and a later request loads the page again.
    void secondPass(const boost::shared_ptr<DomDocument>& document, const std::wstring& pageText,
                    const ItemPtr& item, const std::wstring& key) override;

    // Fills the feed, then follows the message and attachment managers and
    // the login state.
    void connectSignals();
    // Rebuilds every item, whatever the batch holds.
    void onNotifications(const DsObjectManager::Notifications& notifications);
    // "Not Logged In" empties the feed.
    void onLoginStateChanged(const std::wstring& stateName);

    // The first item of the message (by local id), the message's other
    // items following it; the end of the items when the message is not in
    // the thread.
    ItemPosition firstItemOfMessage(const TQInt64& messageId) const;

    const TQInt64& threadId() const { return threadId_; }

private:
    TQInt64 threadId_;
    // Message local id -> position of its first item.
    std::map<TQInt64, int> messageIndex_;
};

} // namespace tesvara
