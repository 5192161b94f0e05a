/*
 * Rebuilds objects from stored rows: addRow gathers leaves in one archive until the id or type
 * changes, and createDsObject then lets a new object read itself from it. The caller must end with
 * finish, as no later row closes the last object.
 */
#include "core/msg/dsobject/DsObjectLoader.h"

#include "core/msg/dsobject/DsObjectFactory.h"
#include "core/msg/dsobject/DsObjectStore.h"
#include "core/utils/logging/LogStatement.h"

namespace tesvara {

DsObjectLoader::DsObjectLoader() : archive_(true)
{
    // Stored objects may be read before any reply of the service registered
    // the types.
    DsObjectFactory::getInstance()->registerTypes();
}

void DsObjectLoader::addRow(const DsObjectStore& row)
{
    // Both parts are compared: rows (5, Contact) and then (5, Message) make two objects.
    if (started_ && (id_ != row.dsObjectId() || type_ != row.dsObjectType()))
        createDsObject();
    DsObjectStore leaf(row);
    leaf.marshall(archive_);
    type_ = row.dsObjectType();
    id_ = row.dsObjectId();
    started_ = true;
}

void DsObjectLoader::finish()
{
    createDsObject();
}

void DsObjectLoader::createDsObject()
{
    if (!archive_.entries().empty() && !type_.empty()) {
        const boost::shared_ptr<DsObject> object = DsObjectFactory::getInstance()->create(type_);
        if (object) {
            // The archive was filled in store mode; without the switch, marshall would put the new
            // object's fields in instead of reading the rows.
            archive_.setMode(false);
            object->marshall(archive_);
            objects_.push_back(object);
            TLOG_DEBUG << "DsObjectStore::createDsObject: " << object->toXmlString(0);
        } else {
            TLOG_ERROR << "DsObjectStore::createDsObject: dropped the stored rows of " << id_.value()
                       << " of the unknown type " << type_;
        }
    }
    // Runs for dropped rows too, and returns to store mode for the next object's leaves.
    archive_ = Archive(true);
    type_.clear();
    id_ = TQInt64();
    started_ = false;
}

int DsObjectLoader::rowCallback(void* target, int columns, char** values, char**)
{
    static_cast<DsObjectLoader*>(target)->addRow(DsObjectStore(columns, values));
    return 0;
}

} // namespace tesvara
