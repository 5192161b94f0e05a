/*
 * Composes a message from recipient chips, text and attached items, and follows it until the
 * service answers. submit() checks the typed address, builds the message and posts it; the reply
 * comes back through sendEnded(), which either reports the failure and leaves the panel open or
 * hides it. The end of hiding reaches didHide(), which asks the host through the queue to destroy
 * the panel. Two flags steer this: sending_ covers the time between post and reply, and sent_
 * stays set after success, so a second click cannot send twice. Drops feed the same two fields
 * that submit() reads.
 */
#include "ui/msg/SendPanel.h"

#include "core/msg/message/SendMessageW.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/ContentItem.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/FocusBorder.h"
#include "ui/msg/SendPanelHost.h"

#include <boost/bind/bind.hpp>

namespace tesvara {

namespace {

const float kTitleColour[4] = {0.75f, 0.75f, 0.75f, 1.0f};

// Widens the rectangle on all four sides: one at 10, 35 sized 355 by 25 and grown by 1 becomes 9,
// 34 sized 357 by 27.
Rect grown(const Rect& rect, float by)
{
    return Rect(rect.x - by, rect.y - by, rect.width + 2.0f * by, rect.height + 2.0f * by);
}

} // namespace

const wchar_t* const SendPanel::kNotSent = L"Your message was not sent.";

SendPanel::SendPanel(SendPanelHost* host) : host_(host)
{
    setStyle(StylePopup);
    setBounds(0.0f, 0.0f, 375.0f, 240.0f);
    composeField_.setDelegate(this);
    sendButton_.setImages(getUiPart("send.send"), getUiPart("send.send.dn"));
    sendButton_.setClickCallback([this] { submit(&composeField_); });
    addChild(&recipientsField_);
    addChild(&composeField_);
    addChild(&sendButton_);
    addTitleButton(getUiPart("icon.close"), getUiPart("icon.close.dn"), boost::bind(&PanelLayer::hide, this));
    setResizable(true);
    titleBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderText(L"Send message", kTitleColour, 0);
    setNeedsLayout();
    // The first layout runs here, so the panel has its real height before anyone places it.
    layoutIfNeeded();
}

SendPanel::~SendPanel()
{
    // The field holds a plain pointer to this panel as its delegate, so it is cleared before the
    // members are destroyed.
    composeField_.setDelegate(nullptr);
}

void SendPanel::submit(MessageComposeField*)
{
    if (sent_ || sending_)
        return;
    // A mistyped address would make no chip and vanish, and the message go
    // to the others or nowhere: nothing goes out, and the text stays in the
    // field to be mended.
    const std::wstring pending = recipientsField_.textField().getText();
    // This test must come before commitText(), while the typed text is still in the field. Empty
    // text is fine, since the chips alone may name the recipients.
    if (!pending.empty() && !EmailRoute(pending).isValid()) {
        host_->showMessageNotSent(std::wstring(kNotSent) + L" \"" + pending + L"\" is not an e-mail address.");
        return;
    }
    recipientsField_.commitText(false);
    // Counted after the commit, so an address that was typed but not yet made a chip is included.
    // With no recipient the click does nothing and shows no notice.
    if (recipientsField_.cellCount() == 0)
        return;

    SendMessageW message;
    for (size_t i = 0; i < recipientsField_.cellCount(); ++i) {
        const ContactListFieldCell* chip = recipientsField_.cellAt(i);
        // A chip with a contact id is addressed by that id; one with the zero id stands for a
        // typed address and is addressed by its text.
        if (chip->contactId() != TQInt64())
            message.RecipientId.push_back(chip->contactId());
        else if (!chip->text().empty())
            message.addRoute(EmailRoute(chip->text()));
    }
    const std::wstring& text = composeField_.textField().getText();
    if (!text.empty())
        message.Body = text;
    std::vector<Attachment> attachments;
    for (const boost::shared_ptr<ContentItem>& item : composeField_.contentItems())
        attachments.push_back(Attachment(item));
    message.addAttachments(attachments.begin(), attachments.end());

    // The panel stays open with everything in it until the service has
    // taken the message; a message that did not go out leaves it so.
    const boost::weak_ptr<bool> life = lifeToken();
    // Set before send(), so that a reply handled inside that call would find the flag set and its
    // clearing would last.
    sending_ = true;
    const bool posted = message.send([this, life](bool answered, const std::wstring& failure) {
        if (!life.expired())
            sendEnded(answered, failure);
    });
    if (!posted) {
        // Nothing is on its way, so the flag is dropped and the user can try again.
        sending_ = false;
        host_->showMessageNotSent(kNotSent);
    }
}

void SendPanel::sendEnded(bool answered, const std::wstring& failure)
{
    // Cleared on both outcomes; after a failure sent_ is still false, so the same content can be
    // submitted again.
    sending_ = false;
    if (!answered) {
        host_->showMessageNotSent(failure.empty() ? std::wstring(kNotSent)
                                                  : std::wstring(kNotSent) + L" " + failure);
        return;
    }
    // Set before hiding, so the button cannot send the message again while the panel fades.
    sent_ = true;
    hide();
    host_->showMessageSent(Vec2(position.x, position.y));
}

int SendPanel::dragUpdated(const DragInfo& info)
{
    // Content is tested before contacts, here and in performDrop(), so the highlighted field is
    // the one that receives the drop.
    if (info.has(DragInfo::contentItemType)) {
        composeField_.setDropHighlight(true);
        return DragDestination::DragAccept;
    }
    if (info.has(DragInfo::contactType)) {
        recipientsField_.setDropHighlight(true);
        return DragDestination::DragAccept;
    }
    return DragDestination::DragNone;
}

void SendPanel::dragExited(const DragInfo&)
{
    composeField_.setDropHighlight(false);
    recipientsField_.setDropHighlight(false);
}

bool SendPanel::performDrop(const DragInfo& info)
{
    // A drop clears the highlights itself and does not count on dragExited() being called as well.
    composeField_.setDropHighlight(false);
    recipientsField_.setDropHighlight(false);
    if (const boost::shared_ptr<ContentItem>* item =
            info.find<boost::shared_ptr<ContentItem>>(DragInfo::contentItemType))
        return composeField_.addContent(*item);
    if (const TQInt64* contactId = info.find<TQInt64>(DragInfo::contactType))
        return recipientsField_.addContact(*contactId);
    return false;
}

void SendPanel::layout()
{
    PanelLayer::layout();
    const float inner = bounds.width - 20.0f;
    // Width comes first: laying a field out at its new width can change its height, and the
    // positions below are built from those heights.
    for (Layer2D* field : {static_cast<Layer2D*>(&recipientsField_), static_cast<Layer2D*>(&composeField_)}) {
        field->setBounds(0.0f, 0.0f, inner, field->bounds.height);
        field->layoutIfNeeded();
    }
    const float rh = recipientsField_.bounds.height;
    const float ch = composeField_.bounds.height;
    recipientsField_.setFrame(10.0f, 35.0f, inner, rh);
    composeField_.setFrame(10.0f, rh + 45.0f, inner, ch);
    const float bw = sendButton_.bounds.width;
    const float bh = sendButton_.bounds.height;
    sendButton_.setFrame(inner - bw, rh + 45.0f + ch + 10.0f, bw, bh);
    // The panel's height follows its content: with fields 25 and 100 high and a button 20 high,
    // the message field starts at 70, the button at 180, and the panel is 210 high.
    setBounds(0.0f, 0.0f, bounds.width, rh + 45.0f + ch + 10.0f + bh + 10.0f);
}

void SendPanel::draw(Window* window_)
{
    PanelLayer::draw(window_);
    window_->drawBitmapAt(10.0f, 10.0f, titleBitmap_);

    const Rect compose = composeField_.frame();
    const Rect recipients = recipientsField_.frame();
    window_->setColor(1.0f, 1.0f, 1.0f, 0.06f);
    window_->drawQuad(Quad::fromRect(compose, 0.0f));
    window_->drawQuad(Quad::fromRect(recipients, 0.0f));
    window_->setAlpha(1.0f);

    Layer* focus = window_->focusLayer();
    ContentGridView* grid = &composeField_.grid();
    // Focus on an attached item inside the grid counts as focus on the message field too. The null
    // test guards the call on focus.
    const bool composeFocused =
        focus && (focus == &composeField_.textField() || focus == grid || focus->isDescendantOf(grid));
    const bool recipientsFocused = focus == &recipientsField_.textField();
    if (composeFocused)
        drawFocusBorder(window_, compose);
    if (recipientsFocused)
        drawFocusBorder(window_, recipients);
    // A field without focus gets a faint outline, drawn one unit outside it, in place of the focus
    // border.
    window_->setColor(1.0f, 1.0f, 1.0f, 0.1f);
    if (!composeFocused) {
        const Rect r = grown(compose, 1.0f);
        window_->strokeRect(r.x, r.y, r.width, r.height);
    }
    if (!recipientsFocused) {
        const Rect r = grown(recipients, 1.0f);
        window_->strokeRect(r.x, r.y, r.width, r.height);
    }
    window_->setAlpha(1.0f);
}

bool SendPanel::mouseDown(LayerEvent& event)
{
    // Raised before the press is passed on, so the panel comes forward whichever part of it was
    // pressed.
    host_->raiseSendPanel(this);
    return PanelLayer::mouseDown(event);
}

void SendPanel::didHide()
{
    PanelLayer::didHide();
    const boost::weak_ptr<bool> life = lifeToken();
    SendPanelHost* host = host_;
    // closeSendPanel() destroys the panel, which must not happen while its own method is still
    // running. The host pointer is copied for the later turn, and the token covers a panel that
    // was destroyed in the meantime.
    ThreadQueue::getInstance()->post([this, life, host] {
        if (!life.expired())
            host->closeSendPanel(this);
    });
}

} // namespace tesvara
