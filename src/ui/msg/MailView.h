#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "ui/msg/AccountMenuView.h"
#include "ui/msg/MailConversationView.h"
#include "ui/msg/MessageComposeField.h"
#include "ui/widgets/ContentGridView.h"
#include "ui/widgets/DragDestination.h"
#include "ui/widgets/ListView.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace tesvara {

class InboxThreadCache;

// The inbox panel of the account menu: the conversations, most recent first,
// over a splitter the user drags, the selected conversation, and a reply
// field that takes the items dropped anywhere on the panel. While it is the
// active view the service is polled at the chat rate. Program's thread only.
class MailView : public AccountMenuView,
                 public ListView::Delegate,
                 public DragDestination,
                 public MessageComposeField::Delegate,
                 public ContentGridView::Listener,
                 public sigslot::has_slots<> {
public:
    static constexpr float initialSplit = 184.0f;
    static constexpr float minimumListHeight = 46.0f;
    // Kept below the splitter for the conversation and the reply.
    static constexpr float minimumRest = 100.0f;

    MailView();
    ~MailView() override;

    // Clamps the thread list's height between its minimum and what leaves
    // the rest its room.
    void setSplit(float split);
    float splitPosition() const { return splitPosition_; }
    float splitLimit() const { return splitLimit_; }
    float contentTop() const { return contentTop_; }
    float splitterHeight() const { return splitterBar_.height; }
    bool isSplitDragging() const { return splitDragging_; }

    ListView& threadList() { return threadList_; }
    MailConversationView& conversationView() { return conversationView_; }
    MessageComposeField& composeField() { return composeField_; }
    size_t listedThreadCount() const { return listedThreads_.size(); }
    // Opens an empty send panel with the keyboard in its recipients.
    void newMessage();

    // Replies into the selected conversation.
    void submit(MessageComposeField* field) override;

    float rowHeight(ListView* list, uint64_t key) override;
    ListViewCell* cellForRow(ListView* list, uint64_t key) override;
    bool rowClicked(ListView* list, uint64_t key) override;
    void rowInserted(ListView* list, uint64_t key) override;
    void rowRemoved(ListView* list, uint64_t key) override;

    void contentGridViewItemClicked(ContentGridView* grid, const ContentGridView::ItemPtr& item) override;

    int dragUpdated(const DragInfo& info) override;
    void dragExited(const DragInfo& info) override;
    bool performDrop(const DragInfo& info) override;

    void setActive(bool active) override;
    Vec2 size() override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    void didHide() override;

private:
    void replyFailed(MessageComposeField* field, const std::wstring& text,
                     const std::vector<boost::shared_ptr<ContentItem>>& items, const std::wstring& failure);

    void messagesChanged(const DsObjectManager::Notifications& notifications);
    void releaseKeyboard();
    bool composeHasKeyboard() const;

    ListView threadList_;
    MailConversationView conversationView_;
    MessageComposeField composeField_;
    float splitPosition_ = initialSplit;
    float splitDragStart_ = 0.0f;
    bool splitDragging_ = false;
    bool pressResized_ = false;
    float contentTop_ = 0.0f;
    float splitLimit_ = 0.0f;
    BitmapSlice splitterBar_;
    BitmapSlice splitterGrip_;
    // Keeps the cache of every listed row alive.
    std::map<uint64_t, boost::shared_ptr<InboxThreadCache>> listedThreads_;
};

} // namespace tesvara
