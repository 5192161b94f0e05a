#pragma once

#include "core/msg/dsobject/Serializable.h"
#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace tesvara {

class DsObjectManager;

// An object that the messaging side keeps in step with the messaging
// service: a contact, a message or an attachment. The header below is
// followed by the fields of each type. The fields are the object's data and
// are named as its archive keys.
//
// A new object takes the next process-wide local id (the first is 10001); a
// copy keeps every header value, its local id included. Objects are held by
// boost::shared_ptr and may be made on any thread.
class DsObject : public Serializable {
public:
    // "LocalId", "Id", "Revision", then the flags "Deleted" and "MemOnly".
    void marshall(Archive& archive) override;
    virtual ~DsObject();
    // Runs after the object was read, when its manager applies it.
    virtual void afterLoad();
    // Takes only the other object's local id.
    virtual void adoptLocalId(const boost::shared_ptr<DsObject>& other);
    // The names of the fields that break the type's rule, in field order;
    // empty for a valid object. The rule of every object: a local id and a
    // revision.
    virtual std::vector<const char*> invalidFields() const;
    bool isValid() const { return invalidFields().empty(); }
    // "Contact", "Message" or "Attachment".
    virtual std::wstring typeName() const = 0;
    virtual DsObjectManager* manager() = 0;

    // The service's id; 0 until the service has given one.
    TQInt64 Id;
    // The object's identity within this process.
    TQInt64 LocalId;
    TQInt64 Revision;
    bool Deleted;
    // Kept in memory only, never in the local object store.
    bool MemOnly;

protected:
    DsObject();
    DsObject(const DsObject&) = default;
    DsObject& operator=(const DsObject&) = default;
};

// The object's XML text at depth 0, as UTF-8.
std::ostream& operator<<(std::ostream& out, const DsObject& object);

} // namespace tesvara
