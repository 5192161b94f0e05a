/*
 * Places the bars, the metadata panel, the menus and the status box in window pixels and slides
 * them in and out by one show value, 1 shown and 0 hidden. update() turns input and idle time into
 * calls of setHudHidden(), which starts the animation; it then reads the value into showValue_,
 * from which the place functions derive positions and alphas. They also use width_ and height_,
 * which layout() takes from the window.
 */
#include "ui/viewer/HudLayer.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/ThreadQueue.h"
#include "render/Window.h"
#include "ui/viewer/MainLayer.h"
#include "ui/viewer/UIController.h"
#include "ui/widgets/NumericUtils.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kButtonInset = -10.0f;
const float kMinMetadataWidth = 500.0f;
const float kAccountMenuTop = 30.0f;

// The frame's top-left corner is the position less the anchor's share of the size. Right and
// bottom edges are outside: with anchor (0, 1), y 800 and height 100 the frame covers 700 up to,
// but not including, 800.
bool contains(const Layer2D& layer, const Vec2& point)
{
    const float x = layer.position.x - layer.anchor.x * layer.bounds.width;
    const float y = layer.position.y - layer.anchor.y * layer.bounds.height;
    return point.x >= x && point.x < x + layer.bounds.width && point.y >= y && point.y < y + layer.bounds.height;
}

// With anchor y 0 this is the position plus the full height, with anchor y 1 the position itself.
float frameBottom(const Layer2D& layer)
{
    return layer.position.y + (1.0f - layer.anchor.y) * layer.bounds.height;
}

} // namespace

HudLayer::HudLayer() : alive_(boost::make_shared<bool>(true))
{
    // Anchored at its bottom edge, so the panel stands on the lower bar and grows upwards with its
    // content.
    metadata.anchor = Vec2(0.0f, 1.0f);
    categoryMenu.anchor = Vec2(0.0f, 0.0f);
    discoverButton.anchor = Vec2(0.0f, 0.0f);
    shopButton.anchor = Vec2(0.0f, 0.0f);
    discoverButton.setImages(getUiPart("sm.discover.d"), getUiPart("sm.discover.d.dn"));
    shopButton.setImages(getUiPart("sm.amazon.d"), getUiPart("sm.amazon.d.dn"));
    // While this flag is set, placeMenu() hangs the category menu under the discover button
    // instead.
    shopButton.flags |= hidden;
    addChild(&metadata);
    addChild(&lowerBar);
    addChild(&upperBar);
    addChild(&categoryMenu);
    addChild(&discoverButton);
    addChild(&shopButton);
    // A child, so that its entries and views are drawn and take the mouse;
    // below the floating panels.
    addChild(&accountMenu);
    addChild(&panels);
    addChild(&status);
    upperBar.clearFeedIcon();

    // The controller that holds the content is still being built.
    const boost::weak_ptr<bool> alive = alive_;
    // The callback may run after this layer is gone, so it tests the weak pointer before it
    // touches any member. The parent is looked up inside it because the layer has none during
    // construction.
    ThreadQueue::getInstance()->post([this, alive] {
        if (!alive.lock())
            return;
        if (MainLayer* main = dynamic_cast<MainLayer*>(parent))
            main->content.displayChanged.connect(this, &HudLayer::onDisplayChanged);
    });
    // The category menu is toggled only when the controller reports that it showed no discovery
    // menu of its own.
    discoverButton.setClickCallback([this] {
        if (!UIController::instance()->showDiscoveryMenu())
            setCategoryMenuVisible(!categoryMenuVisible_);
    });
    shopButton.setClickCallback([this] { setShopMenuVisible(!shopMenuVisible_); });
}

HudLayer::~HudLayer()
{
    // Drops the strong reference, so that a callback still in the queue finds lock() empty and
    // returns.
    alive_.reset();
}

// Makes one unit one pixel, with the origin at the world rectangle's corner: at 100 pixels per
// unit the scale is 0.01. The translation comes first because it is in world units. Without a
// window or a scale the matrix stays as it was.
void HudLayer::applyTransform(Matrix4& matrix)
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window->worldRect();
    matrix.translate(world.x, world.y, -1.0f);
    const float scale = 1.0f / window->pixelsPerUnit();
    matrix.scale(scale, scale, scale);
}

void HudLayer::onDisplayChanged(const ContentDisplayLayer*)
{
    setHudHidden(false);
}

void HudLayer::setCategoryMenuVisible(bool visible)
{
    categoryMenuVisible_ = visible;
    toggleMenu(discoverButton, "sm.discover", visible);
}

void HudLayer::setShopMenuVisible(bool visible)
{
    shopMenuVisible_ = visible;
    toggleMenu(shopButton, "sm.amazon", visible);
}

// For "sm.discover" and a visible menu the button gets "sm.discover.d" and, pressed,
// "sm.discover.d.dn".
void HudLayer::toggleMenu(Button& button, const std::string& images, bool visible)
{
    // The button's ".d" images while the menu shows, its ".r" ones otherwise.
    const std::string state = images + (visible ? ".d" : ".r");
    if (visible)
        categoryMenu.show();
    else
        categoryMenu.hide();
    button.setImages(getUiPart(state.c_str()), getUiPart((state + ".dn").c_str()));
    if (window)
        window->requestRedraw();
}

// Repeating the current state starts no animation and only sizes the metadata panel again, so
// update() can call this on every frame with input.
void HudLayer::setHudHidden(bool hidden_)
{
    if (hidden_ != hudHidden_) {
        hudHidden_ = hidden_;
        const float target = hidden_ ? 0.0f : 1.0f;
        if (target != showAnimation_.target())
            showAnimation_.animateTo(target, true, fadeSeconds);
        setNeedsLayout();
    }
    sizeMetadata();
}

void HudLayer::wake()
{
    setHudHidden(false);
    lastActivity_ = currentTimeSeconds();
}

void HudLayer::sizeMetadata()
{
    metadata.alpha = static_cast<float>(showValue_);
    // Half the window's width but at least 500 pixels: 1280 gives 640, while 900 would give 450
    // and so gets 500.
    const float width = std::max(kMinMetadataWidth, std::trunc(width_ * 0.5f));
    metadata.setBounds(0.0f, 0.0f, width, metadata.contentHeight());
}

// At 0 the upper bar lies its full height above the window, the lower bar's top edge is at the
// window's bottom and the account menu is its own width to the left. At 1 all three are at their
// resting places.
void HudLayer::placeBars()
{
    const float s = static_cast<float>(showValue_);
    const float upperHeight = UpperNavLayer::preferredHeight;
    upperBar.setFrame(0.0f, (s - 1.0f) * upperHeight, width_, upperHeight);
    upperBar.alpha = s;
    lowerBar.setFrame(0.0f, height_ - lowerBar.bounds.height * s, width_, lowerBar.bounds.height);
    lowerBar.alpha = s;
    accountMenu.position = Vec3((s - 1.0f) * accountMenu.bounds.width, kAccountMenuTop, accountMenu.position.z);
    accountMenu.alpha = s;
    if (MainLayer* main = dynamic_cast<MainLayer*>(parent))
        main->backgroundAlpha = s;
    if (window)
        window->requestRedraw();
}

// Reads the lower bar's position, so placeBars() has to run first when the show value or the
// window's size has changed.
void HudLayer::placeMetadata()
{
    sizeMetadata();
    metadata.position = Vec3(roundToInt((width_ - metadata.bounds.width) * 0.5f), roundToInt(lowerBar.position.y),
                             metadata.position.z);
    metadata.alpha = static_cast<float>(showValue_);
}

void HudLayer::placeMenu()
{
    const float s = static_cast<float>(showValue_);
    // While the user is signed in the account menu holds the corner below
    // the top bar: the tab and the category menu it opens go below it, so
    // that neither covers the other's text.
    float tabTop = UpperNavLayer::preferredHeight + 10.0f;
    if (accountMenu.isShownForLogin())
        tabTop = std::max(tabTop, kAccountMenuTop + accountMenu.bounds.height + 10.0f);
    discoverButton.position.y = tabTop;
    // Stacked on the discover button's new position, so that one must be set before this line.
    shopButton.position.y = frameBottom(discoverButton);
    for (Button* button : {&discoverButton, &shopButton}) {
        // Fully shown, the button still starts 10 pixels left of the window's edge; at 0 it is
        // entirely outside.
        button->position.x = (s - 1.0f) * button->bounds.width + kButtonInset;
        button->alpha = s;
    }
    const Button& reference = (shopButton.flags & hidden) ? discoverButton : shopButton;
    categoryMenu.position =
        Vec3((s - 1.0f) * categoryMenu.bounds.width, frameBottom(reference) + 5.0f, categoryMenu.position.z);
    categoryMenu.alpha = s;
}

// The size must be stored before anything is placed, since the place functions work from it.
// placeBars() goes before placeMetadata(), which stands on the lower bar.
void HudLayer::layout()
{
    if (!window || window->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window->worldRect();
    width_ = std::round(world.width * window->pixelsPerUnit());
    height_ = std::round(world.height * window->pixelsPerUnit());
    // Sets the frame at the resting place; placeBars() then moves it left by the show value.
    accountMenu.setFrame(0.0f, kAccountMenuTop, accountMenu.bounds.width, accountMenu.bounds.height);
    placeBars();
    placeMetadata();
    status.position = Vec3(roundToInt(width_ * 0.5f), roundToInt(height_ * 0.4f), 0.0f);
    panels.setFrame(0.0f, 0.0f, width_, height_);
    panels.adPanel.setFrame(0.0f, 0.0f, width_, height_);
    placeMenu();
}

// The frames are in window pixels, so the pointer is converted from world units first. A hidden
// metadata panel does not count, though its frame remains.
bool HudLayer::pointerKeepsShown(Window* window_)
{
    const Vec2& world = window_->mousePosition();
    const Vec2 pointer = window_->worldToPixels(world.x, world.y);
    if (contains(upperBar, pointer) || contains(lowerBar, pointer))
        return true;
    return !(metadata.flags & hidden) && contains(metadata, pointer);
}

void HudLayer::update(Window* window_)
{
    if (window_->pixelsPerUnit() <= 0.0f)
        return;
    const Rect& world = window_->worldRect();
    // Rounded exactly as in layout(); a different rounding could ask for a new layout on every
    // frame.
    if (std::round(world.width * window_->pixelsPerUnit()) != width_ ||
        std::round(world.height * window_->pixelsPerUnit()) != height_)
        setNeedsLayout();

    const double now = currentTimeSeconds();
    const Vec2& motion = window_->mouseMotion();
    const Vec2& wheel = window_->wheelMotion();
    const auto& buttons = window_->buttons();
    // One nonzero motion or wheel component, or one of the three buttons, is enough to show the
    // display and restart the idle time.
    if (motion.x != 0.0f || motion.y != 0.0f || wheel.x != 0.0f || wheel.y != 0.0f || buttons[0] || buttons[1] ||
        buttons[2]) {
        setHudHidden(false);
        lastActivity_ = now;
    }
    const MainLayer* main = dynamic_cast<MainLayer*>(parent);
    const bool inDetail = main && main->content.display() == &main->content.detail;
    // Hiding needs all of these at once: 2.5 s without input, the detail view on display, the
    // pointer off the bars and the metadata panel, and the account menu at view 0. Without a
    // MainLayer as parent inDetail is false, and the display stays.
    if (!hudHidden_ && now - lastActivity_ >= idleSeconds && inDetail && !pointerKeepsShown(window_) &&
        accountMenu.view() == 0)
        setHudHidden(true);

    // Read before the value: the read that ends the animation still places.
    const bool fading = showAnimation_.isAnimating();
    showValue_ = showAnimation_.value();
    if (fading)
        placeBars();
    // The panel is also placed while it animates by itself, so that its position follows its
    // current content height.
    if (fading || metadata.isAnimating()) {
        placeMetadata();
        if (window)
        window->requestRedraw();
    }
    // Runs without a fade too, so that a change in the account menu's login state or height moves
    // the tab at the next update.
    placeMenu();
}

void HudLayer::draw(Window* window_)
{
    // These parts are drawn from here in this layer's pixel coordinates, the same ones their
    // positions are given in.
    upperBar.drawInHud(window_, width_);
    lowerBar.drawBackground(window_);
    accountMenu.drawInHud(window_);
}

} // namespace tesvara
