/*
 * Measures, renders and draws one message as header, body and attachment grid stacked downwards.
 * measure is the single source of the geometry: the list uses it through heightFor before a cell
 * exists, and layout uses it again to place the parts. layout renders the text into bitmaps, and
 * draw only puts these on the window. The conversation is needed during construction alone, for
 * the grid's listener and the attachment feed.
 */
#include "ui/msg/MailMessageCell.h"

#include "core/msg/message/AttachmentContentFeed.h"
#include "core/utils/PlatformServices.h"
#include "feeds/ContentItem.h"
#include "render/FtFont.h"
#include "render/Window.h"
#include "ui/msg/InboxMessageCache.h"
#include "ui/msg/MailConversationView.h"

#include <algorithm>
#include <cmath>

namespace tesvara {

namespace {

const float kTimeColour[4] = {0.14f, 0.5f, 1.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kBodyColour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
const float kMaxBodyHeight = 1024.0f;

FtFont* font(int pixels)
{
    return FtFont::get(0, pixels, 0, FT_ENCODING_UNICODE);
}

} // namespace

MailMessageCell::MailMessageCell(const boost::shared_ptr<InboxMessageCache>& message,
                                 MailConversationView* conversation)
    : message_(message), attachmentGrid_(false)
{
    attachmentGrid_.setCellSize(67.0f, 50.0f);
    attachmentGrid_.setListener(conversation->gridListener());
    addChild(&attachmentGrid_);
    const boost::shared_ptr<AttachmentContentFeed>& feed = conversation->attachmentFeed();
    if (!feed)
        return;
    const std::vector<ContentFeed::ItemPtr>& items = feed->items();
    AttachmentContentFeed::ItemPosition at = feed->firstItemOfMessage(message_->messageId());
    // Takes as many consecutive feed items as the message has attachments, stopping at the feed's
    // end. An empty item uses up its turn but adds no thumbnail.
    for (size_t i = 0; i < message_->attachments().size() && at != items.end(); ++i, ++at)
        if (*at)
            attachmentGrid_.addItem(*at);
}

MailMessageCell::~MailMessageCell()
{
    // The grid is a member and dies before the base layer, so it has to leave the child list
    // first.
    attachmentGrid_.removeFromParent();
}

MailMessageCell::Metrics MailMessageCell::measure(const InboxMessageCache& message, float width)
{
    Metrics m;
    float y = 0.0f;
    if (message.showHeader()) {
        m.header = Rect(0.0f, 0.0f, width, 16.0f);
        // The header's 16 plus a gap of 5; without a header the body starts at 0.
        y = 21.0f;
    }
    const std::wstring& body = message.body();
    if (!body.empty()) {
        const Vec2 size = font(12)->measureTextInRect(body.data(), body.data() + body.size(),
                                                      Rect(5.0f, 0.0f, width - 10.0f, kMaxBodyHeight), FtFont::Wrap);
        m.body = Rect(5.0f, y, std::ceil(size.x), std::ceil(size.y));
        // For a header and a body 30.2 high, y becomes 30.2 + 21 + 5 = 56.2, while the body
        // rectangle is rounded up to 31 to hold whole pixels.
        y = size.y + y + 5.0f;
    }
    const size_t count = message.attachments().size();
    if (count > 0) {
        // A cell too narrow for one thumbnail per row still shows them one
        // per row.
        const float perRow = std::max(1.0f, std::floor((width - 10.0f - 20.0f) / 77.0f));
        // At width 300 a row takes floor(270 / 77) = 3 thumbnails, so 4 attachments need 2 rows
        // and 120. With y at 56.2 the cell is then 120 + 56.2 + 5 = 181.2 high.
        const float gridHeight = std::ceil(static_cast<float>(count) / perRow) * 60.0f;
        m.grid = Rect(0.0f, y, width, gridHeight);
        m.height = gridHeight + y + 5.0f;
    } else {
        m.height = y;
    }
    return m;
}

void MailMessageCell::layout()
{
    const Metrics m = measure(*message_, bounds.width);
    if (m.header.width > 0.0f && m.header.height > 0.0f) {
        timeBitmap_ = font(10)->renderTextInWidth(formatMessageDate(static_cast<double>(message_->time().value())),
                                                 100, kTimeColour, 0);
        senderBitmap_ = font(12)->renderTextInWidth(message_->senderName(), static_cast<int>(bounds.width), kWhite,
                                                    FtFont::Ellipsis);
    }
    // Dropped first, so an empty body leaves no bitmap for draw to show.
    bodyBitmap_.reset();
    if (m.body.width > 0.0f && m.body.height > 0.0f) {
        bodyBitmap_ = Bitmap::create(static_cast<int>(m.body.width), static_cast<int>(m.body.height));
        const std::wstring& body = message_->body();
        // Wraps at the same width as measure, bounds.width - 10, so that the lines break alike and
        // fit the bitmap. It starts at 0 because draw adds the offset from bodyPosition_.
        font(12)->layoutTextInRect(body.data(), body.data() + body.size(), bodyBitmap_.get(),
                                   Rect(0.0f, 0.0f, bounds.width - 10.0f, kMaxBodyHeight), kBodyColour, FtFont::Wrap);
    }
    bodyPosition_ = Vec2(m.body.x, m.body.y);
    attachmentGrid_.setFrame(m.grid.x, m.grid.y, m.grid.width, m.grid.height);
}

void MailMessageCell::draw(Window* window_)
{
    if (senderBitmap_)
        window_->drawBitmapAt(5.0f, 5.0f, senderBitmap_);
    // Right-aligned with a margin of 10: a bitmap 60 wide in a cell of 300 starts at 230.
    if (timeBitmap_)
        window_->drawBitmapAt(bounds.width - timeBitmap_->width() - 10.0f, 5.0f, timeBitmap_);
    if (bodyBitmap_)
        window_->drawBitmapAt(bodyPosition_.x, bodyPosition_.y, bodyBitmap_);
}

} // namespace tesvara
