#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <string>

namespace tesvara {

// The base of the per-type managers that hold every messaging object the
// program knows. Least form: the change record; the batch path, the loaded
// gate and saveObjects come with the managers.
class DsObjectManager {
public:
    // A change to one held object, named by its local id (0 for "LoggedOut",
    // "Error" and the deletion of an object that is not held).
    struct Notification {
        TQInt64 id;
        std::wstring action; // "Add", "Update", "Delete", "LoggedOut", "Error"
    };

protected:
    DsObjectManager() {}
    ~DsObjectManager() {}
};

} // namespace tesvara
