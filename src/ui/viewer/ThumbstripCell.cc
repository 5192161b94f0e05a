/*
 * Draws one thumbnail with its placeholder and video badge, driven by two animations. size_ is the
 * drawn size, which heads for a share of the target box until the picture is in and for the fitted
 * picture after that; fade_ is the picture's opacity. The first draw() starts the load, the
 * loader's signal leads to onThumbnailLoaded(), and releaseThumbnail() takes the cell back to the
 * placeholder.
 */
#include "ui/viewer/ThumbstripCell.h"

#include "core/utils/TextUtils.h"
#include "feeds/ContentItem.h"
#include "render/Bitmap.h"
#include "render/Window.h"
#include "ui/widgets/NumericUtils.h"

#include <algorithm>
#include <cfloat>

namespace tesvara {

namespace {

const float kFadeSeconds = 0.5f;
// Until its picture is in, a cell shows the placeholder this much of its box.
const float kPlaceholderShare = 0.8f;
const float kBadgeScale = 0.666f;
const float kBadgeAlpha = 0.85f;

const std::vector<std::wstring>& requestedKeys()
{
    static const std::vector<std::wstring>* keys = new std::vector<std::wstring>{L"id", L"weblink", L"thumbnailUrls"};
    return *keys;
}

} // namespace

const BitmapRef& ThumbstripCell::placeholder()
{
    // Held through a pointer that is never deleted, so no destructor runs for it at exit.
    static const BitmapRef* bitmap = new BitmapRef(Bitmap::createGreyGradient(64.0f, 64.0f, 0.12f, 0.05f));
    return *bitmap;
}

const BitmapSlice& ThumbstripCell::videoBadge()
{
    // Taken again until the skin has loaded.
    static BitmapSlice* badge = new BitmapSlice;
    if (!badge->bitmap)
        *badge = getUiPart("video.badge");
    return *badge;
}

ThumbstripCell::ThumbstripCell(const ContentFeed::ItemPtr& item) : request_(item, requestedKeys())
{
    loader_.changed.connect(this, &ThumbstripCell::onThumbnailLoaded);
}

ThumbstripCell::~ThumbstripCell() {}

Vec2 ThumbstripCell::fittedSize() const
{
    const Bitmap* bitmap = loader_.bitmap.get();
    if (!bitmap || bitmap->width() <= 0.0f || bitmap->height() <= 0.0f)
        return Vec2(0.0f, 0.0f);
    // The smaller ratio wins, so both sides fit: a 400 by 200 picture in a 107 by 80 box is scaled
    // by 0.2675 to 107 by 53.5. Smaller pictures are enlarged.
    const float s = std::min(targetSize_.x / bitmap->width(), targetSize_.y / bitmap->height());
    return Vec2(bitmap->width() * s, bitmap->height() * s);
}

void ThumbstripCell::setTargetSize(float width, float height)
{
    if (width == targetSize_.x && height == targetSize_.y)
        return;
    // Taken before targetSize_ is overwritten. A cell that had no size yet jumps to its first one
    // instead of growing from nothing.
    const bool wasEmpty = targetSize_.x < FLT_EPSILON || targetSize_.y < FLT_EPSILON;
    targetSize_ = Vec2(width, height);
    const Vec2 aim = loader_.state == ImageLoader::Loaded
                         ? fittedSize()
                         : Vec2(width * kPlaceholderShare, height * kPlaceholderShare);
    size_.animateTo(aim, !wasEmpty, kFadeSeconds);
}

Rect ThumbstripCell::frame()
{
    const Vec2 s = size_.value();
    return Rect(centre_.x - s.x * 0.5f, centre_.y - s.y * 0.5f, s.x, s.y);
}

void ThumbstripCell::onThumbnailLoaded(ImageLoader* loader)
{
    if (loader->state != ImageLoader::Loaded)
        return;
    const Vec2 fit = fittedSize();
    // Compared with where size_ is heading, not where it is, so an animation already on its way
    // there is not started again.
    const Vec2 aimed = size_.target();
    if (fit.x != aimed.x || fit.y != aimed.y)
        size_.animateTo(fit, true, kFadeSeconds);
    fade_.animateTo(1.0f, true, kFadeSeconds);
}

void ThumbstripCell::releaseThumbnail()
{
    loader_.reset();
    // Drops to the placeholder at once. size_ is left alone, so the box keeps the lost picture's
    // shape.
    fade_.animateTo(0.0f, false, 0.0f);
}

void ThumbstripCell::draw(Window* window)
{
    // Loading from here means a cell that is never drawn loads nothing.
    if (loader_.state == ImageLoader::Idle && item())
        loader_.loadUrls(item()->getStringList(L"thumbnailUrls"));
    const Rect r = frame();
    const float a = fade_.value();
    // Both are drawn during the fade: at 0.25 the placeholder has 0.75 opacity and the picture
    // 0.25.
    if (a < 1.0f) {
        window->setAlpha(1.0f - a);
        window->drawBitmap(Quad::fromRect(r, 0.0f), placeholder());
    }
    if (a > 0.0f && loader_.bitmap) {
        window->setAlpha(a);
        window->drawBitmap(Quad::fromRect(r, 0.0f), loader_.bitmap);
    }
    window->setAlpha(1.0f);
    if (item() && containsIgnoreCase(item()->getString(L"mimeType"), L"video")) {
        const BitmapSlice& badge = videoBadge();
        const float bw = roundToInt(badge.width * kBadgeScale);
        const float bh = roundToInt(badge.height * kBadgeScale);
        window->setAlpha(kBadgeAlpha);
        // Sits in the bottom left corner of the drawn picture, so it follows the frame while that
        // grows.
        window->drawSliceQuad(Quad::fromRect(Rect(r.x, r.y + r.height - bh, bw, bh), 0.0f), badge);
        window->setAlpha(1.0f);
    }
}

} // namespace tesvara
