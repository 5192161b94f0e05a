#pragma once

#include "render/Bitmap.h"
#include "render/BitmapSlice.h"
#include "render/Layer2D.h"
#include "ui/widgets/ContentGridView.h"
#include "ui/widgets/ScrollLayer.h"
#include "ui/widgets/TextLayer.h"

#include <boost/shared_ptr.hpp>

#include <vector>

namespace tesvara {

class ContentItem;

// The message editor of the send panels and of the mail view's reply: a
// multi-line text over a grid of attached items. Each grows with its
// content, the text up to five lines and the grid up to three rows, and
// scrolls beyond. The owner sends what it reads back from the field.
// Program's thread only.
class MessageComposeField : public Layer2D, public TextLayer::Listener, public ContentGridView::Listener {
public:
    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void submit(MessageComposeField* field) = 0;
    };

    MessageComposeField();
    ~MessageComposeField() override;

    void setDelegate(Delegate* delegate) { delegate_ = delegate; }
    Delegate* delegate() const { return delegate_; }

    // Said when an item of a local folder is refused.
    static const wchar_t* const kLocalFileRefused;

    // Attaches the item (unless its thumbnail is known to fail) and scrolls
    // the attachments to it at the next layout. An item whose media are
    // local files is refused, the user told why, and the answer is false.
    bool addContent(const boost::shared_ptr<ContentItem>& item);
    void clear();
    std::vector<boost::shared_ptr<ContentItem>> contentItems() const;
    // Gives the two parts the heights of their contents within their limits.
    void reflow();

    void setDropHighlight(bool on);
    bool dropHighlight() const { return dropHighlight_; }
    TextLayer& textField() { return textField_; }
    ContentGridView& grid() { return grid_; }
    ScrollLayer& textScroll() { return textScroll_; }
    ScrollLayer& gridScroll() { return gridScroll_; }
    float textHeight() const { return textHeight_; }
    float gridHeight() const { return gridHeight_; }
    bool showsPlaceholder() { return textField_.getText().empty(); }
    const BitmapRef& placeholderBitmap() const { return placeholderBitmap_; }

    void textChanged(TextLayer* field) override;
    void contentGridViewLaidOut(ContentGridView* grid) override;

    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;

private:
    Delegate* delegate_ = nullptr;
    ScrollLayer textScroll_;
    ScrollLayer gridScroll_;
    TextLayer textField_;
    ContentGridView grid_;
    float textHeight_ = 30.0f;
    float gridHeight_ = 30.0f;
    BitmapRef placeholderBitmap_;
    BitmapSlice innerShadow_;
    bool dropHighlight_ = false;
    bool scrollToNewContent_ = false;
};

} // namespace tesvara
