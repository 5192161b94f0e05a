/*
 * Runs the inbox panel: a thread list above a draggable splitter, the chosen conversation and a
 * reply field. A change of the message objects reloads the list, which calls back for cells and
 * row bookkeeping; a click hands the row's cache to the conversation view, and submit addresses
 * the thread found there. Geometry rests on splitPosition_: dragging changes it, layout clamps it
 * again and places the children, and draw and mouseDown derive the bar from the same values. Row
 * keys are thread ids as plain 64-bit numbers, turned back into TQInt64 for each cache lookup.
 */
#include "ui/msg/MailView.h"

#include "core/msg/MessageManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentContentFeed.h"
#include "core/msg/message/SendMessageW.h"
#include "core/msg/poll/PollManager.h"
#include "feeds/ContentItem.h"
#include "feeds/FeedViewer.h"
#include "render/LayerEvent.h"
#include "render/Window.h"
#include "ui/msg/AccountMenu.h"
#include "ui/msg/FocusBorder.h"
#include "ui/msg/InboxThreadCache.h"
#include "ui/msg/MailThreadCell.h"
#include "ui/msg/SendPanel.h"
#include "ui/widgets/SliceFrame.h"
#include "ui/widgets/ViewerServices.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesvara {

namespace {

const float kThreadRowHeight = 47.0f;
const float kTiny = 1.19e-7f;

// The conversations in the order of their newest messages, as row keys.
class ThreadIterator : public ListView::Iterator {
public:
    ThreadIterator() : threads_(MessageManager::Iterator::SORT_TIMESTAMP_THREAD, TQInt64()) {}
    uint64_t next() override { return threads_.nextThreadId().value(); }

private:
    MessageManager::Iterator threads_;
};

Rect grown(const Rect& rect, float by)
{
    return Rect(rect.x - by, rect.y - by, rect.width + 2.0f * by, rect.height + 2.0f * by);
}

} // namespace

MailView::MailView() : splitterBar_(getUiPart("panel.splitter.bg")), splitterGrip_(getUiPart("panel.splitter.dot"))
{
    setStyle(StyleWindow);
    setTitle(L"Conversations");
    setSearchVisible(false);
    addTitleButton(getUiPart("newmessage"), getUiPart("newmessage.dn"), [this] { newMessage(); });
    threadList_.setDelegate(this);
    threadList_.setPinMode(ListView::PinTop);
    conversationView_.setGridListener(this);
    conversationView_.setReplyField(&composeField_.textField());
    composeField_.setDelegate(this);
    addChild(&threadList_);
    addChild(&conversationView_);
    addChild(&composeField_);
    setBounds(0.0f, 0.0f, size().x, size().y);
    MessageManager::objectsChanged.connect(this, &MailView::messagesChanged);
    // Fills the list for the first time, since the signal only reports changes from here on. The
    // empty notification will do because messagesChanged does not read it.
    messagesChanged(DsObjectManager::Notifications());
}

// Clears the delegates before the children go. Members are destroyed in reverse order, so
// listedThreads_ dies before threadList_, and a late rowRemoved would otherwise reach a map that
// no longer exists.
MailView::~MailView()
{
    MessageManager::objectsChanged.disconnect(this);
    composeField_.setDelegate(nullptr);
    threadList_.setDelegate(nullptr);
    composeField_.removeFromParent();
    conversationView_.removeFromParent();
    threadList_.removeFromParent();
}

// Walks the threads afresh on each change instead of working out which rows the notification
// touches; rowInserted and rowRemoved then keep listedThreads_ in step with the list.
void MailView::messagesChanged(const DsObjectManager::Notifications&)
{
    ThreadIterator threads;
    threadList_.reloadData(threads);
}

void MailView::newMessage()
{
    SendPanel* panel = ViewerServices::instance()->openSendPanel(Vec2(0.0f, 0.0f));
    if (panel)
        panel->recipientsField().textField().setFocused(true);
}

void MailView::setSplit(float split)
{
    const float limit = splitLimit_ - minimumRest;
    // The minimum wins when the two limits conflict. With splitLimit_ at 490 the upper limit is
    // 390, so 400 becomes 390 and 20 becomes 46; with splitLimit_ at 130 the upper limit is 30 and
    // the result is still 46.
    const float clamped = std::min(split, limit) < minimumListHeight ? minimumListHeight : std::min(split, limit);
    // An unchanged value must not request a layout: layout itself calls setSplit, and would
    // otherwise ask for another pass each time.
    if (clamped == splitPosition_)
        return;
    splitPosition_ = clamped;
    setNeedsLayout();
}

void MailView::submit(MessageComposeField* field)
{
    const boost::shared_ptr<InboxThreadCache>& thread = conversationView_.thread();
    if (!thread) {
        field->clear();
        return;
    }
    const std::wstring& text = field->textField().getText();
    const std::vector<boost::shared_ptr<ContentItem>> items = field->contentItems();
    if (text.empty() && items.empty())
        return;

    SendMessageW message;
    message.Body = text;
    std::vector<Attachment> attachments;
    for (const boost::shared_ptr<ContentItem>& item : items)
        attachments.push_back(Attachment(item));
    message.addAttachments(attachments.begin(), attachments.end());
    if (!thread->built())
        thread->rebuild();
    const std::vector<InboxThreadCache::Participant>& participants = thread->participants();
    const TQInt64 me = LoginManager::getInstance()->myContactId();
    // Leaves the user out of the recipients, except in a thread whose only participant is the
    // user, which would otherwise have no recipient. Participants me, A and B give A and B; me
    // alone gives me.
    for (const InboxThreadCache::Participant& participant : participants)
        if (participants.size() == 1 || participant.contactId != me)
            message.RecipientId.push_back(participant.contactId);
    message.ThreadId = thread->threadId();
    field->clear();
    // The field empties at once; a reply the service did not take comes
    // back into it, unless the user has started another meanwhile.
    const boost::weak_ptr<bool> life = lifeToken();
    const std::wstring keptText = text;
    // The answer can arrive after the view is gone, so the weak token is tested before this or
    // field is touched. A send that could not be posted is reported right away below, with an
    // empty reason.
    const bool posted = message.send([this, life, field, keptText, items](bool answered, const std::wstring& failure) {
        if (!answered && !life.expired())
            replyFailed(field, keptText, items, failure);
    });
    if (!posted)
        replyFailed(field, keptText, items, std::wstring());
}

// Writes the given text and items only into a field that holds neither, so nothing entered since
// is overwritten. The notice is shown in both cases, with the reason appended if there is one.
void MailView::replyFailed(MessageComposeField* field, const std::wstring& text,
                           const std::vector<boost::shared_ptr<ContentItem>>& items, const std::wstring& failure)
{
    if (field->textField().getText().empty() && field->contentItems().empty()) {
        field->textField().setText(text);
        for (const boost::shared_ptr<ContentItem>& item : items)
            field->addContent(item);
    }
    const std::wstring notSent(SendPanel::kNotSent);
    ViewerServices::instance()->showNotice(failure.empty() ? notSent : notSent + L" " + failure, "icon.servererr");
}

float MailView::rowHeight(ListView*, uint64_t)
{
    return kThreadRowHeight;
}

ListViewCell* MailView::cellForRow(ListView*, uint64_t key)
{
    return new MailThreadCell(InboxThreadCache::getOrCreate(TQInt64(key), false));
}

bool MailView::rowClicked(ListView* list, uint64_t key)
{
    list->setSelectedRow(key);
    conversationView_.setThread(InboxThreadCache::getOrCreate(TQInt64(key), false));
    return true;
}

void MailView::rowInserted(ListView*, uint64_t key)
{
    listedThreads_[key] = InboxThreadCache::getOrCreate(TQInt64(key), false);
}

void MailView::rowRemoved(ListView*, uint64_t key)
{
    listedThreads_.erase(key);
}

void MailView::contentGridViewItemClicked(ContentGridView*, const ContentGridView::ItemPtr& item)
{
    const boost::shared_ptr<ContentFeed> feed = conversationView_.attachmentFeed();
    // The feed is opened only when it is not the current one, and before the selection, so that
    // the item is selected in the feed it belongs to.
    if (feed && FeedViewer::instance()->currentFeed() != feed)
        ViewerServices::instance()->openFeed(feed);
    FeedViewer::instance()->selectItem(item, false);
    releaseKeyboard();
}

int MailView::dragUpdated(const DragInfo& info)
{
    const boost::shared_ptr<ContentItem>* item = info.find<boost::shared_ptr<ContentItem>>(DragInfo::contentItemType);
    // Two cases are turned away: the drag carries no content item at all, or it carries an empty
    // pointer. performDrop repeats the test because it looks the item up anew.
    if (!item || !*item)
        return DragDestination::DragNone;
    composeField_.setDropHighlight(true);
    requestRedraw();
    return DragDestination::DragAccept;
}

void MailView::dragExited(const DragInfo&)
{
    composeField_.setDropHighlight(false);
    requestRedraw();
}

bool MailView::performDrop(const DragInfo& info)
{
    // The highlight goes first, so it also disappears when the drop is refused below.
    composeField_.setDropHighlight(false);
    const boost::shared_ptr<ContentItem>* item = info.find<boost::shared_ptr<ContentItem>>(DragInfo::contentItemType);
    if (!item || !*item)
        return false;
    if (!composeField_.addContent(*item))
        return false;
    composeField_.textField().setFocused(true);
    return true;
}

void MailView::setActive(bool active)
{
    if (active) {
        composeField_.textField().setFocused(true);
        PollManager::getInstance()->setActivityState(PollManager::kChatActive);
    } else {
        PollManager::getInstance()->setActivityState(PollManager::kTesvaraActive);
    }
    AccountMenuView::setActive(active);
}

Vec2 MailView::size()
{
    return Vec2(340.0f, 650.0f);
}

void MailView::layout()
{
    AccountMenuView::layout();
    const Rect r = contentRect();
    // Without a real size the split is left alone; clamping against an empty panel would push it
    // down to the minimum and lose the chosen position.
    if (bounds.width > kTiny && bounds.height > kTiny) {
        contentTop_ = r.y;
        splitLimit_ = r.height - splitterBar_.height;
        setSplit(splitPosition_);
    }
    const float inner = bounds.width - 20.0f;
    // The reply field gets its width first and lays itself out, because its own layout sets the
    // height that the frames below depend on.
    composeField_.setBounds(0.0f, 0.0f, inner, composeField_.bounds.height);
    composeField_.layoutIfNeeded();
    const float composeHeight = composeField_.bounds.height;
    // Leaves 10 units above and 10 below the reply field. With a content area from 30 to 630 and a
    // field 110 high, composeTop is 500 and the field runs from 510 to 620; the conversation takes
    // what lies between the splitter and 500.
    const float composeTop = r.y + r.height - composeHeight - 20.0f;
    threadList_.setFrame(10.0f, contentTop_, inner, splitPosition_);
    const float c = contentTop_ + splitPosition_ + splitterBar_.height;
    conversationView_.setFrame(10.0f, c, inner, composeTop - c);
    composeField_.setFrame(10.0f, composeTop + 10.0f, inner, composeHeight);
}

bool MailView::composeHasKeyboard() const
{
    const Layer* focus = window ? window->focusLayer() : nullptr;
    if (!focus)
        return false;
    // The cast is needed because the field's accessors are not const; nothing is modified. Focus
    // on a layer inside the grid counts as well as focus on the grid itself.
    MailView* self = const_cast<MailView*>(this);
    ContentGridView* grid = &self->composeField_.grid();
    return focus == &self->composeField_.textField() || focus == grid || focus->isDescendantOf(grid);
}

void MailView::draw(Window* window_)
{
    AccountMenuView::draw(window_);
    const Rect grip(std::round((bounds.width - splitterGrip_.width) / 2.0f),
                    std::round(contentTop_ + splitPosition_ + (splitterBar_.height - splitterGrip_.height) / 2.0f),
                    std::round(splitterGrip_.width), std::round(splitterGrip_.height));
    drawSliceIn(window_, splitterGrip_, grip.x, grip.y, grip.width, grip.height);
    if (composeHasKeyboard())
        drawFocusBorder(window_, composeField_.frame());

    const Rect frames[] = {threadList_.frame(), conversationView_.frame(), composeField_.frame()};
    window_->setAlpha(0.04f);
    for (const Rect& f : frames)
        window_->drawQuad(Quad::fromRect(f, 0.0f));
    window_->setAlpha(0.12f);
    for (const Rect& f : frames) {
        // The outline lies one unit outside each frame, so it surrounds the fill instead of
        // covering its edge.
        const Rect g = grown(f, 1.0f);
        window_->strokeRect(g.x, g.y, g.width, g.height);
    }
    // Full alpha must be back before the badge is drawn, or it would come out as faint as the
    // outlines.
    window_->setAlpha(1.0f);
    if (menu())
        menu()->drawInboxBadge(window_, 99.0f, 6.0f);
}

bool MailView::mouseDown(LayerEvent& event)
{
    const Vec2 local = windowToLocal(event.position.x, event.position.y);
    const float barTop = contentTop_ + splitPosition_;
    // The bar is tested before the base class sees the press, so a press on it drags the splitter
    // and does not start a drag of the panel. Both edges of the bar count as hits.
    if (local.x >= 0.0f && local.x <= bounds.width && local.y >= barTop && local.y <= barTop + splitterBar_.height) {
        splitDragging_ = true;
        splitDragStart_ = splitPosition_;
        pressResized_ = false;
        return true;
    }
    splitDragging_ = false;
    const bool taken = AccountMenuView::mouseDown(event);
    // The drag mode is read after the base class has handled the press, as that call decides
    // whether the panel is being resized.
    pressResized_ = dragMode() == PanelLayer::DragResizing;
    return taken;
}

void MailView::mouseDragged(LayerEvent& event)
{
    if (!splitDragging_) {
        AccountMenuView::mouseDragged(event);
        return;
    }
    const float scale = window ? window->pixelsPerUnit() : 1.0f;
    // Adds to the position held at the press, not to the current one, so movement beyond a limit
    // does not build up an offset.
    setSplit(std::floor(scale * event.dragDelta.y) + splitDragStart_);
    requestRedraw();
}

void MailView::mouseUp(LayerEvent& event)
{
    // A resize can change the width at which the text wraps and the grid breaks its rows, so the
    // heights are measured again once the button is released.
    if (pressResized_)
        composeField_.reflow();
    pressResized_ = false;
    splitDragging_ = false;
    AccountMenuView::mouseUp(event);
}

void MailView::didHide()
{
    AccountMenuView::didHide();
    releaseKeyboard();
}

// Takes the focus from both the text and the grid, since either may hold it.
void MailView::releaseKeyboard()
{
    composeField_.textField().setFocused(false);
    composeField_.grid().setFocused(false);
}

} // namespace tesvara
