#pragma once

#include "render/Bitmap.h"
#include "render/Geometry.h"
#include "ui/widgets/ContentGridView.h"
#include "ui/widgets/ListViewCell.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class InboxMessageCache;
class MailConversationView;

// One message of a conversation: the sender and the time in a header
// (unless it shares the one above), the body wrapped to the width, and the
// thumbnails of its attachments taken from the conversation's attachment
// feed. Program's thread only.
class MailMessageCell : public ListViewCell {
public:
    struct Metrics {
        Rect header;
        Rect body;
        Rect grid;
        float height = 0.0f;
    };

    MailMessageCell(const boost::shared_ptr<InboxMessageCache>& message, MailConversationView* conversation);
    ~MailMessageCell() override;

    // The parts' rectangles and the height for a cell that wide.
    static Metrics measure(const InboxMessageCache& message, float width);
    static float heightFor(const InboxMessageCache& message, float width) { return measure(message, width).height; }

    const boost::shared_ptr<InboxMessageCache>& message() const { return message_; }
    ContentGridView& attachmentGrid() { return attachmentGrid_; }
    const BitmapRef& senderBitmap() const { return senderBitmap_; }
    const BitmapRef& timeBitmap() const { return timeBitmap_; }
    const BitmapRef& bodyBitmap() const { return bodyBitmap_; }

    void layout() override;
    void draw(Window* window) override;

private:
    boost::shared_ptr<InboxMessageCache> message_;
    BitmapRef senderBitmap_;
    BitmapRef timeBitmap_;
    BitmapRef bodyBitmap_;
    Vec2 bodyPosition_;
    ContentGridView attachmentGrid_;
};

} // namespace tesvara
