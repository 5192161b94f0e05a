/*
 * Draws one conversation as a list row from the data of a shared InboxThreadCache. The constructor
 * subscribes to the cache's changed signal; a change replaces the thumbnail layers and marks the
 * row for layout, layout renders the texts into bitmaps, and draw paints what is ready. Both
 * refreshThumbnails and layout rebuild the cache first if it is not built, so neither depends on
 * the other for that. The cell owns its thumbnails while the layer tree refers to them as
 * children, so they must leave the tree before they are destroyed.
 */
#include "ui/msg/MailThreadCell.h"

#include "core/msg/message/Attachment.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/utils/PlatformServices.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/InboxThreadCache.h"
#include "ui/widgets/SliceFrame.h"

#include <cmath>

namespace tesvara {

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kPreviewColour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const int kBold = 2;
const float kTextX = 55.0f;
const float kThumbnailWidth = 35.0f;
const float kThumbnailHeight = 25.0f;

FtFont* font(int pixels, int style = 0)
{
    return FtFont::get(0, pixels, style, FT_ENCODING_UNICODE);
}

} // namespace

MailThreadCell::MailThreadCell(const boost::shared_ptr<InboxThreadCache>& thread) : thread_(thread)
{
    thread_->changed.connect(this, &MailThreadCell::refreshThumbnails);
    refreshThumbnails(thread_.get());
}

// Disconnects before taking the thumbnails down, because the cache is shared and may outlive the
// cell; a later change must not call into it.
MailThreadCell::~MailThreadCell()
{
    thread_->changed.disconnect(this);
    for (const std::unique_ptr<MiniImageCell>& thumbnail : thumbnails_)
        thumbnail->removeFromParent();
}

void MailThreadCell::refreshThumbnails(InboxThreadCache*)
{
    if (!thread_->built())
        thread_->rebuild();
    for (const std::unique_ptr<MiniImageCell>& thumbnail : thumbnails_)
        thumbnail->removeFromParent();
    thumbnails_.clear();

    const std::vector<TQInt64>& ids = thread_->previewAttachmentIds();
    const size_t n = ids.size();
    // One stands alone; more fan out from the lower left, the first id's on
    // top.
    float step = 0.0f;
    Vec2 at(10.0f, 10.0f);
    if (n > 1) {
        // The step shrinks as the count grows, which keeps a small fan about 7 units wide: two
        // thumbnails run from (6, 13) to (13, 6) with a step of 7, three from (6, 14) to (14, 6)
        // with ceil(3.5) = 4. As n is above 1 here, the divisor is at least 1.
        step = std::ceil(7.0f / static_cast<float>(n - 1));
        at = Vec2(6.0f, std::ceil((7.0f + step * static_cast<float>(n - 1)) / 2.0f + 6.0f));
    }
    // Testing before the decrement lets the unsigned index reach 0 without wrapping. An id that
    // yields no attachment is skipped before the position moves, so it leaves no gap in the fan.
    for (size_t i = n; i-- > 0;) {
        const boost::shared_ptr<Attachment> attachment = AttachmentManager::getInstance()->get(ids[i]);
        if (!attachment)
            continue;
        std::unique_ptr<MiniImageCell> thumbnail(new MiniImageCell);
        thumbnail->setFrame(at.x, at.y, kThumbnailWidth, kThumbnailHeight);
        thumbnail->loadImage(attachment->ThumbnailUrls);
        addChild(thumbnail.get());
        thumbnails_.push_back(std::move(thumbnail));
        at = Vec2(at.x + step, at.y - step);
    }
    setNeedsLayout();
}

void MailThreadCell::layout()
{
    if (!thread_->built())
        thread_->rebuild();
    timeBitmap_ = font(10)->renderTextInWidth(formatMessageDate(static_cast<double>(thread_->time().value())), 100,
                                              kWhite, FtFont::Ellipsis);
    const float inner = bounds.width - 5.0f;
    previewBitmap_ = font(10)->renderTextInWidth(thread_->previewText(), static_cast<int>(inner - kTextX),
                                                 kPreviewColour, FtFont::Ellipsis);
    FtFont::TextList names;
    const std::vector<InboxThreadCache::Participant>& participants = thread_->participants();
    for (size_t i = 0; i < participants.size(); ++i) {
        const InboxThreadCache::Participant& p = participants[i];
        names.addRun(i + 1 < participants.size() ? p.name + L", " : p.name, kWhite, p.unread ? kBold : 0);
    }
    const float timeWidth = timeBitmap_ ? timeBitmap_->width() : 0.0f;
    // The names end 3 units before the time. With a width of 320 and a time 40 wide they get 320 -
    // 5 - 40 - 55 = 220 units and end at 275, while draw starts the time at 278.
    participantsBitmap_ =
        font(13)->renderTextListInWidth(names, static_cast<int>(inner - timeWidth - kTextX), FtFont::Ellipsis);
}

void MailThreadCell::draw(Window* window_)
{
    window_->setAlpha(0.1f);
    window_->drawQuad(Quad::fromRect(Rect(0.0f, -1.0f, bounds.width, 1.0f), 0.0f));
    if (thread_->unread()) {
        window_->setColor(0.0f, 0.5f, 1.0f, 0.4f);
        window_->drawQuad(Quad::fromRect(Rect(0.0f, 0.0f, bounds.width, bounds.height), 0.0f));
    }
    window_->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    window_->setAlpha(1.0f);
    if (thumbnails_.empty()) {
        const BitmapSlice& none = getUiPart("mail.thread.preview.none");
        window_->drawSliceAt(12.0f, 12.0f, none);
    }
    if (participantsBitmap_)
        window_->drawBitmapAt(kTextX, 3.0f, participantsBitmap_);
    if (previewBitmap_)
        window_->drawBitmapAt(kTextX, 22.0f, previewBitmap_);
    if (timeBitmap_) {
        if (selected_)
            window_->setColor(1.0f, 1.0f, 1.0f, 0.9f);
        else
            window_->setColor(0.14f, 0.5f, 1.0f, 1.0f);
        window_->drawBitmapAt(bounds.width - 2.0f - timeBitmap_->width(), 6.0f, timeBitmap_);
        window_->setColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

} // namespace tesvara
