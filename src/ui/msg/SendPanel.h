#pragma once

#include "render/Bitmap.h"
#include "ui/msg/ContactListField.h"
#include "ui/msg/MessageComposeField.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DragDestination.h"
#include "ui/widgets/PanelLayer.h"

namespace tesvara {

class SendPanelHost;

// The floating "Send message" window: recipients, a text and attached
// items, sent as a new conversation by its button. Contacts and items can
// be dropped on it. Once the service has taken the message it fades away
// and its host closes it; a message that could not go out leaves it open as
// it was. Program's thread only.
class SendPanel : public PanelLayer, public DragDestination, public MessageComposeField::Delegate {
public:
    explicit SendPanel(SendPanelHost* host);
    ~SendPanel() override;

    ContactListField& recipientsField() { return recipientsField_; }
    MessageComposeField& composeField() { return composeField_; }
    Button& sendButton() { return sendButton_; }
    // The start of every notice of a message that did not go out.
    static const wchar_t* const kNotSent;

    // Set once the service has taken the message; later submits send nothing.
    bool isSent() const { return sent_; }
    // Set while the message is on its way; submits meanwhile send nothing.
    bool isSending() const { return sending_; }

    // Sends the composed message to the recipients, once. The panel hides
    // with the sent notice only when the service has taken it; otherwise it
    // stays open with everything in it and the user is told why.
    void submit(MessageComposeField* field) override;

    int dragUpdated(const DragInfo& info) override;
    void dragExited(const DragInfo& info) override;
    bool performDrop(const DragInfo& info) override;

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    // The host closes the panel on a later turn of the queue.
    void didHide() override;

private:
    SendPanelHost* host_;
    BitmapRef titleBitmap_;
    ContactListField recipientsField_;
    MessageComposeField composeField_;
    Button sendButton_;
    bool sent_ = false;
    bool sending_ = false;

    // The reply to the send has been handled.
    void sendEnded(bool answered, const std::wstring& failure);
};

} // namespace tesvara
