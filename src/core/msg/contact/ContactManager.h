#pragma once

#include "core/msg/contact/Contact.h"
#include "core/msg/dsobject/DsObjectManagerT.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// The user's address book in memory. Least form: the object manager and
// findByRoute; the own contact, the snapshots and the searches come later.
class ContactManager : public DsObjectSingletonManagerT<Contact, ContactManager> {
public:
    // The first contact, by ascending local id, that has the route's e-mail
    // address among its e-mail routes; empty when none has.
    boost::shared_ptr<Contact> findByRoute(const GenericRoute& route) const;

private:
    friend class DsObjectSingletonManagerT<Contact, ContactManager>;
    ContactManager() {}
};

} // namespace tesvara
