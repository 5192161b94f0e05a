#include "core/msg/contact/ContactManager.h"

namespace tesvara {

boost::shared_ptr<Contact> ContactManager::findByRoute(const GenericRoute& route) const
{
    const EmailRoute email(route);
    for (const Objects::value_type& entry : objects())
        if (entry.second->hasEmailRoute(email))
            return entry.second;
    return boost::shared_ptr<Contact>();
}

} // namespace tesvara
