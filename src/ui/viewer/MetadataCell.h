#pragma once

#include "render/Layer.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

class ContentItem;

// One cell of the metadata panel, in its least form: the item it describes.
class MetadataCell : public Layer {
public:
    explicit MetadataCell(const boost::shared_ptr<ContentItem>& item) : item_(item) {}

    const boost::shared_ptr<ContentItem>& item() const { return item_; }

private:
    boost::shared_ptr<ContentItem> item_;
};

} // namespace tesvara
