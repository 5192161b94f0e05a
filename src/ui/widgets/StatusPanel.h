#pragma once

#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"
#include "ui/widgets/SliceFrame.h"

#include <string>

namespace tesvara {

// The box in the middle of the heads-up display that says a feed is loading,
// a search runs or found nothing, or a medium failed: an icon, one line of
// text (a failure's cause on a second line, when it is known) and, while something is in progress, a progress bar with a sweeping
// glow. It fades in and out and never takes the mouse. The owner places it;
// its position is its top centre. Program's thread only.
class StatusPanel : public Layer2D {
public:
    StatusPanel();
    ~StatusPanel() override;

    void showLoading();
    // A query longer than 24 characters shows its first 21 and "...".
    void showSearching(const std::wstring& query, const std::wstring& providerName);
    void showNoResults();
    // "The " + kind + " could not be loaded." ("image", "video", "feed"),
    // and below it the cause when one is given (one sentence; cut to the
    // panel's width).
    void showLoadFailed(const std::wstring& kind, const std::wstring& cause = std::wstring());
    // A feed (or a folder: `kind`) that loaded and holds nothing to show
    // (its items had no picture the viewer can read): "The feed holds no
    // pictures the viewer can show."
    void showNothingToShow(const std::wstring& kind = L"feed");
    // Renders the message; an empty text leaves none.
    void setMessage(const std::wstring& text);
    void show();
    void hide();

    // The text shown; empty once the panel has faded out.
    const std::wstring& message() const { return message_; }
    // The second line, below the message; empty without one.
    const std::wstring& cause() const { return cause_; }
    const Rect& causeRect() const { return causeRect_; }
    const BitmapRef& messageBitmap() const { return messageBitmap_; }
    const Rect& messageRect() const { return messageRect_; }
    const BitmapSlice& icon() const { return icon_; }
    const Rect& iconRect() const { return iconRect_; }
    // 0 without a bar, 1 with it; also drives the height.
    float progress() { return progress_.value(); }
    float progressTarget() const { return progress_.target(); }
    float fadeTarget() const { return fade_.target(); }

    // Never hit: clicks fall through to the layers below.
    bool containsPoint(float x, float y) override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;

private:
    void showWith(const char* icon, const std::wstring& text, float progress,
                  const std::wstring& cause = std::wstring());
    void setCause(const std::wstring& cause);

    BitmapSlice icon_;
    Rect iconRect_;
    std::wstring message_;
    BitmapRef messageBitmap_;
    Rect messageRect_;
    std::wstring cause_;
    BitmapRef causeBitmap_;
    Rect causeRect_;
    AnimatedFloat progress_;
    AnimatedFloat fade_;
    // 0: the glow's cycle starts again at the next drawing.
    double glowStart_ = 0;
    Rect inner_;

    BitmapSlice background_;
    SliceFrame frame_;
    BitmapSlice barLeft_;
    BitmapSlice barMiddle_;
    BitmapSlice barRight_;
    BitmapSlice glow_;
};

} // namespace tesvara
