#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/LowerNavLayer.h"
#include "ui/viewer/MetadataLayout.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UpperNavLayer.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CategoryMenu.h"
#include "ui/widgets/StatusPanel.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class ContentDisplayLayer;

// The heads-up display over the content, laid out in window pixels: the top
// and lower bars, the metadata panel standing on the lower bar, the status
// box, the category menu with its discover and shop buttons, the account
// menu, and the floating panels. It hides by sliding the bars out and
// fading the background to black over 0.5 s, by itself only after 2.5 s
// without input in the detail view, and shows again at any input or display
// change. Program's thread only.
class HudLayer : public Layer, public sigslot::has_slots<> {
public:
    // Seconds without input before the detail view hides the display.
    static constexpr double idleSeconds = 2.5;
    static constexpr float fadeSeconds = 0.5f;

    HudLayer();
    ~HudLayer() override;

    // Passes hits to its children only.
    bool ignoresHits() override { return true; }
    // Window pixels from the top-left corner of the plane at depth 1.
    void applyTransform(Matrix4& matrix) override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;

    void setHudHidden(bool hidden);
    bool isHudHidden() const { return hudHidden_; }
    // Shows the display and restarts its idle time.
    void wake();
    double lastActivity() const { return lastActivity_; }
    // 1 shown, 0 hidden, as of the last update.
    double showValue() const { return showValue_; }
    // Both show the category menu; they differ in the button that toggles it.
    void setCategoryMenuVisible(bool visible);
    bool isCategoryMenuVisible() const { return categoryMenuVisible_; }
    void setShopMenuVisible(bool visible);
    bool isShopMenuVisible() const { return shopMenuVisible_; }
    // The bars, the background's alpha and (below) the metadata panel
    // follow the show value.
    void placeBars();
    void placeMetadata();

    AccountMenu accountMenu;
    UpperNavLayer upperBar;
    LowerNavLayer lowerBar;
    PanelContainer panels;
    MetadataLayout metadata;
    StatusPanel status;
    CategoryMenu categoryMenu;
    Button discoverButton;
    Button shopButton;

private:
    void onDisplayChanged(const ContentDisplayLayer* display);
    // Shows or hides the category menu and gives the button the images of
    // that state.
    void toggleMenu(Button& button, const std::string& images, bool visible);
    void sizeMetadata();
    // The menu and its buttons slide with the show value.
    void placeMenu();
    bool pointerKeepsShown(Window* window);

    float width_ = 0.0f;
    float height_ = 0.0f;
    bool hudHidden_ = false;
    AnimatedFloat showAnimation_{1.0f};
    double lastActivity_ = 0.0;
    double showValue_ = 1.0;
    bool categoryMenuVisible_ = false;
    bool shopMenuVisible_ = false;
    // Lets the posted connection find out that the display has gone.
    boost::shared_ptr<bool> alive_;
};

} // namespace tesvara
