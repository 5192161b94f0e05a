#pragma once

#include "core/utils/sigslot.h"
#include "render/Bitmap.h"
#include "render/FtFont.h"
#include "render/MoviePlayer.h"
#include "ui/viewer/MetadataCell.h"
#include "ui/widgets/Button.h"

#include <string>

namespace tesvara {

class UIController;

// The text line of the metadata panel: the item's title in bold and its
// description as plain text, wrapped and cut to four lines, rendered once
// at the first layout; at its right end the fit-to-screen, share-by-message
// and go-to-page buttons. Sharing while logged out shows the registration
// panel and opens the send panel at the next login. Program's thread only.
class DefaultMetadataCell : public MetadataCell, public MoviePlayer::Listener, public sigslot::has_slots<> {
public:
    explicit DefaultMetadataCell(const boost::shared_ptr<ContentItem>& item);
    ~DefaultMetadataCell() override;

    // Where a pop-up of that size stands: 20 pixels above the panel,
    // centred on its right edge.
    Vec2 panelPosition(const Vec2& size);

    void updateFitIcon(UIController* controller);
    void onFitClicked();
    void onGoToClicked();
    void onNewMessageClicked();
    void openSendPanel();
    void onLoginStateChanged(const std::wstring& state);

    // MetadataCell
    void relayout() override { layout(); }
    float preferredHeight() override;
    void detach() override {}

    // Layer
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    // Presses on the line go nowhere else.
    bool mouseDown(LayerEvent&) override { return true; }
    void mouseDragged(LayerEvent&) override {}
    void mouseUp(LayerEvent&) override {}

    const FtFont::TextList& text() const { return text_; }
    const BitmapRef& textBitmap() const { return textBitmap_; }
    const Rect& textRect() const { return textRect_; }
    Button& goToButton() { return goToButton_; }
    Button& fitButton() { return fitButton_; }
    Button& newMessageButton() { return newMessageButton_; }
    bool isSendPending() const { return sendPending_; }

private:
    FtFont* font_;
    Rect textRect_;
    BitmapRef textBitmap_;
    FtFont::TextList text_;
    Button goToButton_;
    Button fitButton_;
    Button newMessageButton_;
    bool sendPending_ = false;
};

} // namespace tesvara
