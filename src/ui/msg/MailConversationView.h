#pragma once

#include "core/msg/dsobject/TQInt.h"
#include "core/utils/sigslot.h"
#include "render/Layer2D.h"
#include "ui/widgets/ContentGridView.h"
#include "ui/widgets/ListView.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace tesvara {

class AttachmentContentFeed;
class InboxMessageCache;
class InboxThreadCache;

// The selected conversation of the mail view: its messages, oldest at the
// top and the list held to the bottom, one header per run of messages of
// one sender within five minutes. Showing a conversation flags its unread
// messages read. Program's thread only.
class MailConversationView : public Layer2D, public ListView::Delegate, public sigslot::has_slots<> {
public:
    MailConversationView();
    ~MailConversationView() override;

    // Hears the clicks on the messages' attachments; not owned.
    void setGridListener(ContentGridView::Listener* listener) { gridListener_ = listener; }
    ContentGridView::Listener* gridListener() const { return gridListener_; }
    // Takes the keyboard when the conversation is pressed; not owned.
    void setReplyField(Layer* field) { replyField_ = field; }

    // Shows the thread and follows its changes; the same thread again does
    // nothing.
    void setThread(const boost::shared_ptr<InboxThreadCache>& thread);
    const boost::shared_ptr<InboxThreadCache>& thread() const { return thread_; }
    const boost::shared_ptr<AttachmentContentFeed>& attachmentFeed() const { return attachmentFeed_; }
    ListView& messageList() { return messageList_; }
    size_t listedMessageCount() const { return listedMessages_.size(); }

    float rowHeight(ListView* list, uint64_t key) override;
    ListViewCell* cellForRow(ListView* list, uint64_t key) override;
    bool loadMore(ListView* list) override;
    bool rowClicked(ListView* list, uint64_t key) override;
    void rowInserted(ListView* list, uint64_t key) override;
    void rowRemoved(ListView* list, uint64_t key) override;

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;

private:
    void threadChanged(InboxThreadCache* thread);

    boost::shared_ptr<InboxThreadCache> thread_;
    boost::shared_ptr<AttachmentContentFeed> attachmentFeed_;
    ListView messageList_;
    // Keeps the cache of every listed row alive.
    std::map<uint64_t, boost::shared_ptr<InboxMessageCache>> listedMessages_;
    ContentGridView::Listener* gridListener_ = nullptr;
    Layer* replyField_ = nullptr;
};

} // namespace tesvara
