#pragma once

#include "core/msg/dsobject/DsObjectRegistration.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>

namespace tesvara {

// Makes an empty object of a type from its type name, as the service's
// replies and the stored rows name them. The process-wide instance lives
// until the process ends; any thread may use it.
class DsObjectFactory {
public:
    static DsObjectFactory* getInstance();

    // The first registration of a name stays; later ones are dropped.
    void registerDsObject(const boost::shared_ptr<const DsObjectRegistration>& registration);
    // Empty when no registration has exactly this name.
    boost::shared_ptr<DsObject> create(const std::wstring& typeName) const;
    // Registers "Contact", "Message" and "Attachment" on the first call in
    // the process; later calls return at once. Until then create finds no
    // type.
    void registerTypes();

private:
    DsObjectFactory() {}

    mutable std::mutex mutex_;
    std::map<std::wstring, boost::shared_ptr<const DsObjectRegistration>> registrations_;
    std::once_flag typesRegistered_;
};

} // namespace tesvara
