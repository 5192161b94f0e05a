#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <vector>

namespace tesvara {

class DsObjectStore;

// The local store of the messaging side. Least form: the object store is
// switched off, so rows are neither removed nor written and none are read.
class DsObjectDb {
public:
    static DsObjectDb* getInstance();

    // Removes the stored rows of the object.
    void remove(const TQInt64& id);
    // Writes one row; true when it was written.
    bool store(DsObjectStore& row);
    // Appends the stored rows of the object.
    void retrieve(const TQInt64& id, std::vector<DsObjectStore>& rows);
};

} // namespace tesvara
