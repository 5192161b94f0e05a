/*
 * Shows a short status as an icon, a message and an optional second line, with a bar and a
 * sweeping glow for work in progress. The show calls store the content, set the bar's target and
 * start the fade; update() then carries the fade into the layer's alpha and, once it has run out,
 * hides the panel and drops its content. The bar's animated value also sets the height, so
 * layout() has to run again while it moves. draw() relies on the rectangles that layout() left.
 */
#include "ui/widgets/StatusPanel.h"

#include "core/utils/PlatformServices.h"
#include "render/FtFont.h"
#include "render/Window.h"

namespace tesvara {

namespace {

const float kWidth = 650.0f;
const float kHeight = 73.0f;
// The bar's row adds this much to the height.
const float kBarHeight = 18.0f;
const float kInset = 18.0f;
const float kSeconds = 0.5f;
const double kGlowCycle = 2.0;
const size_t kQueryLimit = 24;
const size_t kQueryShown = 21;
const float kTextColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};
const float kCauseColour[4] = {0.75f, 0.75f, 0.75f, 1.0f};
// The text's left edge from the inner box's, and the room kept at its right.
const float kTextLeft = 41.0f;
const float kTextRight = 10.0f;

} // namespace

// barRight_ is made from barLeft_, so barLeft_ must stay declared before it in the class: members
// are initialised in that order, whatever this list says.
StatusPanel::StatusPanel()
    : background_(getUiPart("status.bg")),
      barLeft_(getUiPart("status.pb.left")),
      barMiddle_(getUiPart("status.pb.mid")),
      barRight_(mirroredSlice(barLeft_)),
      glow_(getUiPart("status.pb.glow"))
{
    frame_.initPlate("status");
    // setCause() cuts its text to this width, so the width has to be set before a cause is shown.
    setBounds(0.0f, 0.0f, kWidth, kHeight);
    anchor = Vec2(0.5f, 0.0f);
    alpha = 0.0f;
    flags |= hidden;
}

StatusPanel::~StatusPanel() {}

void StatusPanel::showWith(const char* icon, const std::wstring& text, float progress, const std::wstring& cause)
{
    icon_ = getUiPart(icon);
    setMessage(text);
    setCause(cause);
    // A hidden panel shows its bar at once; its own fade-in then reveals it.
    progress_.animateTo(progress, (flags & hidden) == 0, kSeconds);
    // Comes last because it clears the hidden flag that decided above whether the bar animates.
    show();
}

void StatusPanel::showLoading()
{
    showWith("icon.loading", L"Loading...", 1.0f);
}

void StatusPanel::showSearching(const std::wstring& query, const std::wstring& providerName)
{
    // A query of 25 characters becomes 21 and three dots, 24 in all, so a cut query is no longer
    // than the longest uncut one.
    const std::wstring shown = query.size() > kQueryLimit ? query.substr(0, kQueryShown) + L"..." : query;
    showWith("icon.search", L"Searching for \"" + shown + L"\" on " + providerName + L"...", 1.0f);
}

void StatusPanel::showNoResults()
{
    showWith("icon.search", L"Your search returned no results.", 0.0f);
}

void StatusPanel::showLoadFailed(const std::wstring& kind, const std::wstring& cause)
{
    showWith("icon.notfound", L"The " + kind + L" could not be loaded.", 0.0f, cause);
}

void StatusPanel::showNothingToShow(const std::wstring& kind)
{
    showWith("icon.notfound", L"The " + kind + L" holds no pictures the viewer can show.", 0.0f);
}

void StatusPanel::setCause(const std::wstring& cause)
{
    cause_ = cause;
    causeBitmap_.reset();
    if (!cause.empty()) {
        // At the width of 650 this leaves 650 - 36 - 41 - 10 = 563. The cut is made only here; a
        // later change of width does not render the cause again.
        const int room = static_cast<int>(bounds.width - 2 * kInset - kTextLeft - kTextRight);
        causeBitmap_ = FtFont::get(0, 13, 0, FT_ENCODING_UNICODE)->renderTextInWidth(cause, room, kCauseColour, 0);
    }
    setNeedsLayoutAndRedraw();
}

void StatusPanel::setMessage(const std::wstring& text)
{
    message_ = text;
    messageBitmap_.reset();
    if (!text.empty())
        messageBitmap_ = FtFont::get(0, 15, 0, FT_ENCODING_UNICODE)->renderText(text, kTextColour, 0);
    setNeedsLayoutAndRedraw();
}

void StatusPanel::show()
{
    // A panel that is still fading out is not hidden yet: its glow keeps its place in the cycle
    // and only the fade turns round.
    if (flags & hidden) {
        flags &= ~hidden;
        glowStart_ = 0;
    }
    setNeedsLayout();
    if (fade_.target() != 1.0f)
        fade_.animateTo(1.0f, true, kSeconds);
    requestRedraw();
}

void StatusPanel::hide()
{
    if (fade_.target() == 0.0f)
        return;
    // The content stays until update() sees the fade end, so that it fades together with the
    // panel.
    fade_.animateTo(0.0f, true, kSeconds);
    requestRedraw();
}

bool StatusPanel::containsPoint(float x, float y)
{
    return Layer::containsPoint(x, y);
}

void StatusPanel::update(Window* window_)
{
    if (progress_.isAnimating())
        setNeedsLayout();
    if (fade_.isAnimating()) {
        alpha = fade_.value();
        window_->requestRedraw();
        // Asked a second time because reading the value can be what ends the fade.
        if (!fade_.isAnimating() && fade_.target() == 0.0f) {
            flags |= hidden;
            setMessage(std::wstring());
            setCause(std::wstring());
            icon_ = BitmapSlice();
            // Nothing is visible any more, so the bar is dropped at once instead of being animated
            // away.
            if (progress_.target() != 0.0f || progress_.isAnimating())
                progress_.animateTo(0.0f, false, 0.0f);
        }
    }
    // A full bar stands still, but its glow moves with the clock and needs further drawings.
    if (progress_.target() == 1.0f || progress_.isAnimating())
        window_->requestRedraw();
}

void StatusPanel::layout()
{
    // The height is 73 without the bar, 82 halfway and 91 with it.
    setBounds(bounds.x, bounds.y, bounds.width, kHeight + kBarHeight * progress_.value());
    inner_ = Rect(bounds.x + kInset, bounds.y + kInset, bounds.width - 2 * kInset, bounds.height - 2 * kInset);
    iconRect_ = Rect(inner_.x + 6.0f, roundHalfAway(bounds.y + 20.5f), 32.0f, 32.0f);
    // A cause goes below the message; the two lines are centred together.
    const float causeHeight = causeBitmap_ ? static_cast<float>(causeBitmap_->height()) : 0.0f;
    if (messageBitmap_) {
        const float w = static_cast<float>(messageBitmap_->width());
        const float h = static_cast<float>(messageBitmap_->height());
        // Centred in kHeight and not in the current height, so the text stays put while the bar's
        // row opens. With bounds.y at 0, a message 20 high starts at 26.5, rounded to 27; with a
        // cause 17 high it starts at 18 and the cause at 38.
        messageRect_ = Rect(inner_.x + kTextLeft, roundHalfAway(bounds.y + (kHeight - h - causeHeight) / 2), w, h);
    } else {
        messageRect_ = Rect();
    }
    if (causeBitmap_) {
        const float top = messageBitmap_ ? messageRect_.y + messageRect_.height
                                         : roundHalfAway(bounds.y + (kHeight - causeHeight) / 2);
        causeRect_ = Rect(inner_.x + kTextLeft, top, static_cast<float>(causeBitmap_->width()), causeHeight);
    } else {
        causeRect_ = Rect();
    }
}

void StatusPanel::draw(Window* window_)
{
    const float ix = inner_.x;
    const float iw = inner_.width;
    window_->setAlpha(1.0f);
    window_->drawSliceQuad(Quad::fromRect(inner_, 0.0f), background_);
    frame_.drawPlate(window_, inner_);

    window_->setAlpha(0.8f);
    window_->drawSliceQuad(Quad::fromRect(iconRect_, 0.0f), icon_);

    const float p = progress_.value();
    window_->setAlpha(p);
    drawSliceIn(window_, barLeft_, ix + 9.0f, 55.0f, 9.0f, 9.0f);
    drawSliceIn(window_, barMiddle_, ix + 18.0f, 55.0f, iw - 36.0f, 9.0f);
    drawSliceIn(window_, barRight_, ix + iw - 18.0f, 55.0f, 9.0f, 9.0f);

    const double now = currentTimeSeconds();
    if (glowStart_ == 0)
        glowStart_ = now;
    double u = (now - glowStart_) / kGlowCycle;
    if (u >= 1.0) {
        glowStart_ = now;
        u = 0.0;
    }
    // The glow swells over the first 30% of the cycle and fades over the last 30%. With a full
    // bar, u = 0.15 and u = 0.85 both give 0.5, drawn at alpha 0.4.
    float s = p;
    if (u < 0.3)
        s = static_cast<float>(p * u / 0.3);
    else if (u > 0.7)
        s = static_cast<float>(p * (1.0 - u) / 0.3);
    window_->setAlpha(0.8f * s);
    // For an inner width of 614 the glow travels 536: it starts 11 left of the inner box and ends
    // 11 beyond its right edge.
    drawSliceIn(window_, glow_, static_cast<float>(ix + 9.0f - 20.0f + u * (iw - 18.0f - 60.0f)), 50.0f, 100.0f, 19.0f);

    window_->setAlpha(1.0f);
    if (messageBitmap_)
        window_->drawBitmap(Quad::fromRect(messageRect_, 0.0f), messageBitmap_);
    if (causeBitmap_)
        window_->drawBitmap(Quad::fromRect(causeRect_, 0.0f), causeBitmap_);
}

} // namespace tesvara
