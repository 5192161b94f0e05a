/*
 * Gives each object its process-wide local id and moves the header fields every type shares into
 * or out of an Archive, in the direction set by the archive's mode. The same key names serve both
 * branches, so a field must be added to both to survive a round trip.
 */
#include "core/msg/dsobject/DsObject.h"

#include "core/msg/dsobject/Archive.h"

#include <atomic>

namespace tesvara {

namespace {

// The program's thread and both messaging workers make objects; two of them
// must never share a local id, which keys the managers' maps.
TQInt64 nextLocalId()
{
    // The increment is one atomic step that returns its own result, so two first calls at once get
    // 10001 and 10002.
    static std::atomic<uint64_t> counter{10000};
    return TQInt64(++counter);
}

} // namespace

DsObject::DsObject() : LocalId(nextLocalId()), Deleted(false), MemOnly(false) {}

DsObject::~DsObject() {}

void DsObject::marshall(Archive& archive)
{
    if (archive.isStoring()) {
        archive.putId(L"LocalId", LocalId);
        archive.putId(L"Id", Id);
        archive.putId(L"Revision", Revision);
        archive.putFlag(L"Deleted", Deleted);
        archive.putFlag(L"MemOnly", MemOnly);
    } else {
        // An absent key leaves the constructor's fresh id in place.
        archive.getId(L"LocalId", LocalId);
        archive.getId(L"Id", Id);
        archive.getId(L"Revision", Revision);
        archive.getFlag(L"Deleted", Deleted);
        archive.getFlag(L"MemOnly", MemOnly);
    }
}

void DsObject::afterLoad() {}

void DsObject::adoptLocalId(const boost::shared_ptr<DsObject>& other)
{
    if (other)
        LocalId = other->LocalId;
}

std::vector<const char*> DsObject::invalidFields() const
{
    std::vector<const char*> fields;
    if (LocalId == 0)
        fields.push_back("LocalId");
    // Id is not checked, so an object the service has not numbered yet can still be valid.
    if (Revision == 0)
        fields.push_back("Revision");
    return fields;
}

std::ostream& operator<<(std::ostream& out, const DsObject& object)
{
    return out << object.toXmlString(0);
}

} // namespace tesvara
