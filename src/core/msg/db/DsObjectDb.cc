#include "core/msg/db/DsObjectDb.h"

#include "core/msg/dsobject/DsObjectStore.h"

namespace tesvara {

DsObjectDb* DsObjectDb::getInstance()
{
    static DsObjectDb* db = new DsObjectDb;
    return db;
}

void DsObjectDb::remove(const TQInt64&) {}

bool DsObjectDb::store(DsObjectStore&)
{
    return false;
}

void DsObjectDb::retrieve(const TQInt64&, std::vector<DsObjectStore>&) {}

} // namespace tesvara
