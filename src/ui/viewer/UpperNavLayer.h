#pragma once

#include "core/utils/sigslot.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/viewer/NavPathLayer.h"
#include "ui/viewer/SearchLayer.h"
#include "ui/widgets/Button.h"

#include <string>

namespace tesvara {

// The top bar of the heads-up display, 36 pixels high and as wide as the
// window: sign-in, back and forward, the feed's icon, the search field,
// minimise and close. The bar itself takes no clicks; the display draws its
// background strip. Program's thread only.
class UpperNavLayer : public Layer2D, public sigslot::has_slots<> {
public:
    static const int preferredHeight = 36;

    UpperNavLayer();
    ~UpperNavLayer() override;

    void setFeedIcon(const BitmapSlice& icon) { navPath.setIcon(icon); }
    void clearFeedIcon() { navPath.setIcon(BitmapSlice()); }
    const BitmapSlice& feedIcon() const { return navPath.icon(); }

    void setNavEnabled(bool back, bool forward);
    bool backEnabled() const { return backButton.isEnabled(); }
    bool forwardEnabled() const { return forwardButton.isEnabled(); }

    // The sign-in button shows sign-out while the state is "Logged In".
    void onLoginState(const std::wstring& state);
    bool isSignedIn() const { return signedIn_; }

    // "un.bg" across the display's width at its own height, with the bar's
    // alpha.
    void drawInHud(Window* window, float width);

    bool ignoresHits() override { return true; }
    void layout() override;
    void draw(Window* window) override;

    Button loginButton;
    Button backButton;
    Button forwardButton;
    NavPathLayer navPath;
    SearchLayer search;
    Button minimizeButton;
    Button closeButton;

private:
    void loginClicked();

    BitmapSlice background_;
    bool signedIn_ = false;
    // Lets the posted first state find out that the bar has gone.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
