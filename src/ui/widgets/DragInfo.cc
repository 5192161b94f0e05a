#include "ui/widgets/DragInfo.h"

namespace tesvara {

// Only the addresses count; the texts help a person reading a debugger.
const DragInfo::Type DragInfo::contentItemType = "contentItem";
const DragInfo::Type DragInfo::imageType = "image";
const DragInfo::Type DragInfo::contactType = "contact";

void DragInfo::set(Type type, const boost::shared_ptr<DragAttachment>& attachment)
{
    payloads_[type] = attachment;
}

boost::shared_ptr<DragAttachment> DragInfo::get(Type type) const
{
    const auto found = payloads_.find(type);
    return found == payloads_.end() ? boost::shared_ptr<DragAttachment>() : found->second;
}

} // namespace tesvara
