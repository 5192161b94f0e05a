#pragma once

#include "render/Layer2D.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentItem;

// One line of the metadata panel, about one item. The panel gives it its
// width, asks its height and tells it when it leaves. Program's thread only.
class MetadataCell : public Layer2D {
public:
    explicit MetadataCell(const boost::shared_ptr<ContentItem>& item) : item_(item) {}

    // Lays the line out again for its current width.
    virtual void relayout() = 0;
    // The height the line wants.
    virtual float preferredHeight() = 0;
    // The line leaves the panel (it may still fade out): it lets go of what
    // it listens to.
    virtual void detach() = 0;

    // Possibly empty.
    const boost::shared_ptr<ContentItem>& item() const { return item_; }

private:
    boost::shared_ptr<ContentItem> item_;
};

} // namespace tesvara
