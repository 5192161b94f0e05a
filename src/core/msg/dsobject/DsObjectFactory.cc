/*
 * Maps type names to registrations and makes empty objects from them. registerTypes fills the map
 * once per process, and create then looks a name up under the mutex and lets the registration
 * found build the object.
 */
#include "core/msg/dsobject/DsObjectFactory.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/message/Attachment.h"
#include "core/msg/message/Message.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/make_shared.hpp>

namespace tesvara {

DsObjectFactory* DsObjectFactory::getInstance()
{
    static DsObjectFactory* factory = new DsObjectFactory;
    return factory;
}

void DsObjectFactory::registerDsObject(const boost::shared_ptr<const DsObjectRegistration>& registration)
{
    TLOG_DEBUG << "DsObjectFactory::registerDsObject " << registration->typeName();
    std::lock_guard<std::mutex> lock(mutex_);
    registrations_.insert(std::make_pair(registration->typeName(), registration));
}

boost::shared_ptr<DsObject> DsObjectFactory::create(const std::wstring& typeName) const
{
    boost::shared_ptr<const DsObjectRegistration> registration;
    {
        // The lock covers only the lookup. The shared pointer copied out keeps the registration
        // alive, so the object's constructor runs without holding up other threads.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = registrations_.find(typeName);
        if (found == registrations_.end())
            return boost::shared_ptr<DsObject>();
        registration = found->second;
    }
    return registration->create();
}

void DsObjectFactory::registerTypes()
{
    // The program's thread and the workers may get here together: one of
    // them registers, the others wait until the types are there.
    std::call_once(typesRegistered_, [this] {
        // registerDsObject takes mutex_ itself, so this block must not hold it: std::mutex is not
        // recursive, and the once flag alone keeps other callers waiting.
        registerDsObject(boost::make_shared<const DsObjectRegistrationT<Contact>>());
        registerDsObject(boost::make_shared<const DsObjectRegistrationT<Message>>());
        registerDsObject(boost::make_shared<const DsObjectRegistrationT<Attachment>>());
    });
}

} // namespace tesvara
