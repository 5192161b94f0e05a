#include "ui/viewer/MetadataLayout.h"

#include "ui/viewer/MetadataCell.h"

namespace tesvara {

void MetadataLayout::clear()
{
    upper_.reset();
    lower_.reset();
}

} // namespace tesvara
