/*
 * Shows one notice at a time by filling the icon and text layers, placing the panel and starting
 * the base class's fade. When the fade in ends, didShow starts the timer; the timer, the link or
 * the search signal then calls hide. When the fade out ends, didHide undoes what the notice set
 * up: timer interval, signal connection, icon and texts. Layout depends on the rendered sizes of
 * the texts, so they must be set before anything that uses the plate.
 */
#include "ui/widgets/NotificationPanel.h"

#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/widgets/NumericUtils.h"
#include "ui/widgets/ViewerServices.h"

#include <boost/bind/bind.hpp>

#include <algorithm>

namespace tesvara {

namespace {

const float kWidth = 900.0f;
const float kHeight = 73.0f;
const float kMargin = 18.0f;
const double kShownSeconds = 5.0;
const double kSentShownSeconds = 3.0;
const float kTextColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};
const float kLinkColour[4] = {0.0f, 0.68f, 1.0f, 1.0f};
const float kLinkPressedColour[4] = {0.42f, 0.81f, 1.0f, 1.0f};

FtFont* panelFont()
{
    return FtFont::get(0, 15, 0, FT_ENCODING_UNICODE);
}

// The rendering as a slice, or an empty slice for an empty text.
BitmapSlice rendered(const std::wstring& text, const float colour[4])
{
    if (text.empty())
        return BitmapSlice();
    const BitmapRef bitmap = panelFont()->renderText(text, colour, 0);
    return bitmap ? BitmapSlice(bitmap) : BitmapSlice();
}

void showSlice(ImageLayer& layer, const BitmapSlice& slice)
{
    layer.setImage(slice);
    layer.setBounds(0.0f, 0.0f, slice.width, slice.height);
}

void placeAt(Layer2D& layer, float x, float y)
{
    layer.setFrame(x, y, layer.bounds.width, layer.bounds.height);
}

} // namespace

NotificationPanel::NotificationPanel()
    : icon_(BitmapSlice()), firstText_(BitmapSlice()), secondText_(BitmapSlice()),
      fill_(getUiPart("statuspanel.bg")),
      timer_(AsyncTimer::create(boost::bind(&NotificationPanel::timerFired, this), kShownSeconds, false))
{
    frame_.initPlate("statuspanel");
    addChild(&icon_);
    addChild(&firstText_);
    addChild(&secondText_);
    addChild(&link_);
    link_.setImages(rendered(L"here", kLinkColour), rendered(L"here", kLinkPressedColour));
    link_.setClickCallback(boost::bind(&NotificationPanel::goBackClicked, this));
    // No text is set yet, and setText shows the link again once there is a second text.
    link_.flags |= hidden;
    setBounds(0.0f, 0.0f, kWidth, kHeight);
    anchor = Vec2(0.5f, 0.0f);
    alpha = 0.0f;
    setMovable(false);
    // The grip keeps an empty frame; hidden, it never takes a click.
    setResizable(false);
}

NotificationPanel::~NotificationPanel()
{
    // The timer's callback holds a plain pointer to this panel, so it must not fire once
    // destruction has begun.
    timer_->stop();
    timer_.reset();
}

void NotificationPanel::showNotice(const char* icon, const std::wstring& first, const std::wstring& second)
{
    setIcon(getUiPart(icon));
    setText(first, second);
    listenToSearch();
    positionAtTop();
    show();
    setNeedsLayoutAndRedraw();
}

void NotificationPanel::listenToSearch()
{
    if (!searchOpenSignal_)
        return;
    // One connection however many notices follow each other.
    searchOpenSignal_->disconnect(this);
    // The class is spelled out because hideIf is a member of PanelLayer, which has no has_slots
    // base; deducing it from both arguments would give two different types.
    searchOpenSignal_->connect<NotificationPanel>(this, &PanelLayer::hideIf);
    listening_ = true;
}

void NotificationPanel::showPageFeedNotice()
{
    showNotice("icon.search", L"Below is the Halvoran feed for the current browser page. Click ",
               L" to go back to your previous feed instead.");
}

void NotificationPanel::showDiscoverFallbackNotice()
{
    showNotice("discovery", L"The current browser page is not yet Halvoran-enabled! Enjoy the Discover feed below.",
               std::wstring());
}

void NotificationPanel::showNoDiscoverFeedNotice()
{
    showNotice("discovery",
               L"The current browser page is not yet Halvoran-enabled! No Discover service is configured.",
               std::wstring());
}

void NotificationPanel::showPreviousFeedNotice()
{
    showNotice("icon.search",
               L"The current browser page is not yet Halvoran-enabled! The feed below is your previous feed.",
               std::wstring());
}

void NotificationPanel::showMessageSent(const Vec2& point)
{
    // Set before show, because didShow starts the timer with whatever interval it has then;
    // timerFired and didHide put the usual 5 seconds back.
    timer_->setInterval(kSentShownSeconds);
    setIcon(getUiPart("icon.sentmail"));
    setText(L"Your message has been sent!", std::wstring());
    listenToSearch();
    positionAtTop();
    position = Vec3(point.x, point.y, position.z);
    // Must follow setText and the new position: it clamps that position by the width of the plate
    // laid out around this text.
    keepInsideWindow();
    show();
    setNeedsLayoutAndRedraw();
}

void NotificationPanel::showMessage(const std::wstring& text, const BitmapSlice& icon)
{
    setIcon(icon);
    setText(text, std::wstring());
    listenToSearch();
    positionAtTop();
    show();
    setNeedsLayoutAndRedraw();
}

void NotificationPanel::setIcon(const BitmapSlice& icon)
{
    showSlice(icon_, icon);
    icon_.alpha = 0.8f;
    setNeedsLayoutAndRedraw();
}

void NotificationPanel::setText(const std::wstring& first, const std::wstring& second)
{
    firstString_ = first;
    secondString_ = second;
    showSlice(firstText_, rendered(first, kTextColour));
    showSlice(secondText_, rendered(second, kTextColour));
    if (second.empty())
        link_.flags |= hidden;
    else
        link_.flags &= ~hidden;
    setNeedsLayoutAndRedraw();
}

void NotificationPanel::positionAtTop()
{
    if (!window)
        return;
    // The world rectangle is in units and the panel's position in pixels, hence the scale.
    const float width = window->worldRect().width * window->pixelsPerUnit();
    const Vec2 top = roundPoint(Vec2(width * 0.5f, 30.0f));
    position = Vec3(top.x, top.y, position.z);
}

void NotificationPanel::keepInsideWindow()
{
    if (!window)
        return;
    // Brings plate_ up to date with the current texts before its width is read.
    layoutIfNeeded();
    const Rect world = window->worldRect();
    const float width = world.width * window->pixelsPerUnit();
    const float height = world.height * window->pixelsPerUnit();
    // The position is the top centre of the box; the plate, centred in it,
    // is what shows.
    const float half = plate_.width * 0.5f;
    float x = position.x;
    // A plate wider than the window cannot fit, so it is centred. Otherwise x stays half a plate
    // away from both sides: with a 1000 pixel window and a 400 pixel plate, 900 becomes 800.
    if (width < 2.0f * half)
        x = width * 0.5f;
    else
        x = std::min(std::max(x, half), width - half);
    // The plate lies 18 pixels inside the box at top and bottom, so the box may stick out by that
    // much. In a window 600 high the lowest y is 600 - 73 + 18 = 545; the plate then starts at 563
    // and, 37 high, ends at 600.
    const float top = -kMargin;
    const float bottom = height - kHeight + kMargin;
    // The upper limit is applied last, so in a window too low for the plate its top edge stays in
    // view.
    float y = std::max(std::min(position.y, bottom), top);
    const Vec2 at = roundPoint(Vec2(x, y));
    position = Vec3(at.x, at.y, position.z);
}

void NotificationPanel::goBackClicked()
{
    ViewerServices::instance()->goBack();
    hide();
}

void NotificationPanel::timerFired()
{
    timer_->stop();
    timer_->setInterval(kShownSeconds);
    hide();
}

bool NotificationPanel::containsPoint(float, float)
{
    return false;
}

void NotificationPanel::layout()
{
    const float x0 = bounds.x;
    const float y0 = bounds.y;
    setBounds(x0, y0, kWidth, kHeight);
    // The widest plate, which stays as it is when there is no text to fit it to.
    plate_ = Rect(x0 + kMargin, y0 + kMargin, kWidth - 2 * kMargin, kHeight - 2 * kMargin);
    const float iconWidth = icon_.bounds.width;
    float t = 0.0f;
    // The 16 is the gaps used below: 10 after the icon and 3 on each side of the link. With widths
    // 24, 300, 30 and 200, t is 570 and the row starts at (900 - 570) / 2 = 165; the texts and
    // link start at 199, 502 and 535, and the row ends at 735.
    if (secondText_.image().bitmap)
        t = iconWidth + firstText_.bounds.width + link_.bounds.width + secondText_.bounds.width + 16.0f;
    else if (firstText_.image().bitmap)
        t = iconWidth + firstText_.bounds.width + 10.0f;
    else
        return;
    // The first text's height sets the common top of both texts and the link; the icon is centred
    // by its own height.
    const float a = firstText_.bounds.height;
    const Vec2 c = roundPoint(Vec2(x0 + (kWidth - t) / 2, y0 + (kHeight - a) / 2));
    plate_.x = c.x - kMargin;
    plate_.width = t + 2 * kMargin;
    const Vec2 iconAt = roundPoint(Vec2(c.x, y0 + (kHeight - icon_.bounds.height) / 2));
    placeAt(icon_, iconAt.x, iconAt.y);
    const float firstX = c.x + iconWidth + 10.0f;
    placeAt(firstText_, firstX, c.y);
    // Without a second text the link is hidden, so neither needs a place.
    if (!secondText_.image().bitmap)
        return;
    const float linkX = firstX + firstText_.bounds.width + 3.0f;
    placeAt(link_, linkX, c.y);
    placeAt(secondText_, linkX + link_.bounds.width + 3.0f, c.y);
}

void NotificationPanel::draw(Window* window_)
{
    window_->setAlpha(1.0f);
    window_->drawSliceQuad(Quad::fromRect(plate_, 0.0f), fill_);
    frame_.drawPlate(window_, plate_);
}

void NotificationPanel::didShow()
{
    // Started only when the fade in has ended, so the fade does not use up reading time.
    timer_->start();
}

void NotificationPanel::didHide()
{
    // Hidden before its time (the search field opened): the old timer must
    // not cut the next notice short.
    timer_->stop();
    timer_->setInterval(kShownSeconds);
    if (searchOpenSignal_)
        searchOpenSignal_->disconnect(this);
    listening_ = false;
    // Cleared here and not in hide, so that the notice stays readable while it fades out.
    setIcon(BitmapSlice());
    setText(std::wstring(), std::wstring());
    positionAtTop();
}

} // namespace tesvara
