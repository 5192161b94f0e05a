#pragma once

#include "core/utils/sigslot.h"
#include "render/Layer.h"
#include "ui/msg/AccountMenu.h"
#include "ui/viewer/LowerNavLayer.h"
#include "ui/viewer/MetadataLayout.h"
#include "ui/viewer/PanelContainer.h"
#include "ui/viewer/UpperNavLayer.h"
#include "ui/widgets/CategoryMenu.h"
#include "ui/widgets/StatusPanel.h"

namespace tesvara {

// The heads-up display over the content, in its least form: the parts the
// controller reaches (top bar, lower bar, panels, metadata, status box,
// category menu, the shop button) and the hidden and menu states it is told.
// Its coordinates are window pixels; it places only the status box, the
// lower bar and the panel container. Program's thread only.
class HudLayer : public Layer, public sigslot::has_slots<> {
public:
    HudLayer();

    // Passes hits to its children only.
    bool ignoresHits() override { return true; }
    // Window pixels from the top-left corner of the plane at depth 1.
    void applyTransform(Matrix4& matrix) override;
    void update(Window* window) override;
    void layout() override;

    void setHudHidden(bool hidden);
    bool isHudHidden() const { return hudHidden_; }
    // Shows the display and restarts its idle time.
    void wake();
    double lastActivity() const { return lastActivity_; }
    void setCategoryMenuVisible(bool visible) { categoryMenuVisible_ = visible; }
    bool isCategoryMenuVisible() const { return categoryMenuVisible_; }
    void setShopMenuVisible(bool visible) { shopMenuVisible_ = visible; }
    bool isShopMenuVisible() const { return shopMenuVisible_; }

    AccountMenu accountMenu;
    UpperNavLayer upperBar;
    PanelContainer panels;
    MetadataLayout metadata;
    LowerNavLayer lowerBar;
    StatusPanel status;
    CategoryMenu categoryMenu;
    // Toggles a category-menu search provider's menu; initially hidden.
    Layer shopButton;

private:
    bool hudHidden_ = false;
    double lastActivity_ = 0.0;
    // The window's size in pixels at the last layout.
    float width_ = 0.0f;
    float height_ = 0.0f;
    bool categoryMenuVisible_ = false;
    bool shopMenuVisible_ = false;
};

} // namespace tesvara
