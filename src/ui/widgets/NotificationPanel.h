#pragma once

#include "core/utils/AsyncTimer.h"
#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ImageLayer.h"
#include "ui/widgets/PanelLayer.h"
#include "ui/widgets/SliceFrame.h"

#include <memory>
#include <string>

namespace tesvara {

// The one-line notice near the top of the viewer: an icon, a sentence and
// sometimes a "here" link going back to the previous feed, on a plate that
// hugs them. It hides itself 5 seconds after it has faded in (3 seconds for
// a sent message), or at once when the search field opens. The panel itself
// is never hit: clicks on the bare plate reach the layers below. Its
// position is its top centre. Program's thread only.
class NotificationPanel : public PanelLayer, public sigslot::has_slots<> {
public:
    NotificationPanel();
    ~NotificationPanel() override;

    // The search field's open signal (true when it opens); each notice
    // listens to it until the panel has faded out. Null: nothing to hear.
    void setSearchOpenSignal(sigslot::signal1<bool>* signal) { searchOpenSignal_ = signal; }

    void showPageFeedNotice();
    void showDiscoverFallbackNotice();
    // In its place when no Discover service is configured.
    void showNoDiscoverFeedNotice();
    void showPreviousFeedNotice();
    // "Your message has been sent!" at the point, for 3 seconds; moved as
    // little as needed for its plate to lie inside the window.
    void showMessageSent(const Vec2& point);
    // A message in words with its icon (server errors, lost connections).
    void showMessage(const std::wstring& text, const BitmapSlice& icon);

    void setIcon(const BitmapSlice& icon);
    // The link shows exactly when the second text is not empty.
    void setText(const std::wstring& first, const std::wstring& second);
    // Centred 30 pixels from the top of the window; nothing outside one.
    void positionAtTop();
    // Moves the panel as little as needed for its plate to lie inside the
    // window; nothing outside one.
    void keepInsideWindow();
    void goBackClicked();
    void timerFired();

    // The texts shown; empty once the panel has faded out.
    const std::wstring& firstText() const { return firstString_; }
    const std::wstring& secondText() const { return secondString_; }
    ImageLayer& iconLayer() { return icon_; }
    ImageLayer& firstTextLayer() { return firstText_; }
    ImageLayer& secondTextLayer() { return secondText_; }
    Button& link() { return link_; }
    const Rect& plateRect() const { return plate_; }
    AsyncTimer& timer() { return *timer_; }
    bool isListeningToSearch() const { return listening_; }

    bool containsPoint(float x, float y) override;
    void layout() override;
    void draw(Window* window) override;
    void didShow() override;
    void didHide() override;

private:
    void showNotice(const char* icon, const std::wstring& first, const std::wstring& second);
    void listenToSearch();

    ImageLayer icon_;
    ImageLayer firstText_;
    ImageLayer secondText_;
    Button link_;
    std::wstring firstString_;
    std::wstring secondString_;
    BitmapSlice fill_;
    SliceFrame frame_;
    Rect plate_;
    std::unique_ptr<AsyncTimer> timer_;
    sigslot::signal1<bool>* searchOpenSignal_ = nullptr;
    bool listening_ = false;
};

} // namespace tesvara
