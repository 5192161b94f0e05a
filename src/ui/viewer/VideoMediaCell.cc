/*
 * Turns a player's stream of decoded frames into a drawable bitmap, and the player's reports into
 * load states for the cell's listener. An update fetches the current frame and sizes the bitmap
 * for it, and a later draw copies the pixels. A fetched frame carries one reference, given up when
 * a newer frame replaces it, when draw has copied it or when the cell is destroyed. Without a
 * player the cell stays in the loading state and draws a dark rectangle.
 */
#include "ui/viewer/VideoMediaCell.h"

#include "core/utils/PlatformServices.h"
#include "render/MoviePlayerAVC.h"
#include "render/VideoFrame.h"
#include "render/Window.h"
#include "ui/viewer/UIController.h"

#include <cfloat>

namespace tesvara {

VideoMediaCell::PlayerFactory VideoMediaCell::playerFactory = &MoviePlayerAVC::create;

VideoMediaCell::VideoMediaCell(const std::vector<std::wstring>& urls)
{
    if (urls.empty() || urls.front().empty())
        return;
    player = playerFactory(urls.front());
    if (!player)
        return;
    player->setListener(this);
    player->setVolume(UIController::instance()->videoVolume());
}

// The listener is cleared before the close, so nothing the close reports can reach a cell that is
// being destroyed.
VideoMediaCell::~VideoMediaCell()
{
    if (player) {
        player->setListener(nullptr);
        player->close();
    }
    if (pendingFrame)
        pendingFrame->release();
}

bool VideoMediaCell::hasArea(const Vec2& size)
{
    return size.x > FLT_EPSILON && size.y > FLT_EPSILON;
}

void VideoMediaCell::requestRedraw()
{
    if (window)
        window->requestRedraw();
}

void VideoMediaCell::play()
{
    playStartTime = currentTimeSeconds();
    frameSeen = false;
    if (player)
        player->play();
}

Vec2 VideoMediaCell::contentSize()
{
    // Zero until the stream is open, which callers must expect when they divide by the size.
    if (!player || !player->isOpen())
        return Vec2(0.0f, 0.0f);
    const Vec2 size = player->videoSize();
    return hasArea(size) ? size : Vec2(100.0f, 100.0f);
}

void VideoMediaCell::update(Window* window_)
{
    if (!player)
        return;
    // Frames come from the player's own thread, unannounced.
    window_->requestUpdate();
    VideoFrame* frame = player->currentFrame();
    if (!frame)
        return;
    const Vec2 size = player->videoSize();
    // A new size gets a new bitmap; pictures are copied only into a bitmap
    // of their own size.
    if (hasArea(size) && (!frameBitmap || frameBitmap->width() != size.x || frameBitmap->height() != size.y))
        frameBitmap = Bitmap::create(static_cast<int>(size.x), static_cast<int>(size.y));
    if (pendingFrame)
        pendingFrame->release();
    pendingFrame = frame;
    requestRedraw();
    frameSeen = true;
}

void VideoMediaCell::draw(Window* window_)
{
    const Quad quad = Quad::fromRect(bounds, 0.0f);
    if (!frameBitmap) {
        window_->setColor(0.1f, 0.1f, 0.1f, 1.0f);
        window_->drawQuad(quad);
        return;
    }
    if (pendingFrame && player) {
        const Vec2 size = player->videoSize();
        // The video may have changed size since update made the bitmap. With a 640 x 360 bitmap
        // and a 1280 x 720 video the copy is skipped, the frame stays pending and the old picture
        // is drawn again.
        if (hasArea(size) && frameBitmap->width() == size.x && frameBitmap->height() == size.y) {
            frameBitmap->setPixels(pendingFrame->pixels, static_cast<int>(size.x));
            pendingFrame->release();
            pendingFrame = nullptr;
        }
    }
    window_->drawBitmap(quad, frameBitmap);
}

void VideoMediaCell::stateChanged(MoviePlayer* changed)
{
    if (changed->state() != MoviePlayer::failed)
        return;
    state = failed;
    if (listener) {
        listener->mediaCellStateChanged(this);
        listener->mediaCellFinished(this, true);
    }
    requestRedraw();
}

void VideoMediaCell::playbackEnded(MoviePlayer*)
{
    if (listener)
        listener->mediaCellFinished(this, true);
}

void VideoMediaCell::opened(MoviePlayer*)
{
    state = ready;
    if (listener)
        listener->mediaCellStateChanged(this);
}

} // namespace tesvara
