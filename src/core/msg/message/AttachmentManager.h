#pragma once

#include "core/msg/dsobject/DsObjectManagerT.h"
#include "core/msg/message/Attachment.h"

namespace tesvara {

// Every attachment the program knows; it adds nothing to the object manager.
class AttachmentManager : public DsObjectSingletonManagerT<Attachment, AttachmentManager> {
private:
    friend class DsObjectSingletonManagerT<Attachment, AttachmentManager>;
    AttachmentManager() {}
};

} // namespace tesvara
