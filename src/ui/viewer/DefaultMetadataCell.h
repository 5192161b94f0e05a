#pragma once

#include "ui/viewer/MetadataCell.h"

namespace tesvara {

// The title and description cell of an item, in its least form.
class DefaultMetadataCell : public MetadataCell {
public:
    explicit DefaultMetadataCell(const boost::shared_ptr<ContentItem>& item) : MetadataCell(item) {}
};

} // namespace tesvara
