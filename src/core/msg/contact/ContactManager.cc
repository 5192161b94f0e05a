/*
 * Builds ordered snapshots of the address book, makes the user's own contact, finds contacts by
 * e-mail address and turns additions and deletions into service requests. The Iterator filters the
 * held contacts through Contact::matches(), then sorts them by rank or by name. addContacts() uses
 * findByRoute() to tell new contacts from edits of held ones; neither it nor deleteContacts()
 * alters the held contacts itself.
 */
#include "core/msg/contact/ContactManager.h"

#include "core/msg/net/TQServerApi.h"

#include "core/msg/login/LoginManager.h"

#include <algorithm>

namespace tesvara {

bool compareContactsByRank(const boost::shared_ptr<Contact>& a, const boost::shared_ptr<Contact>& b)
{
    if (a->Rank != 0) {
        if (b->Rank == 0)
            return true;
        if (a->Rank != b->Rank)
            return a->Rank < b->Rank;
        // The local id settles equal ranks, which makes the order repeatable although std::sort is
        // not stable.
        return a->LocalId < b->LocalId;
    }
    if (b->Rank != 0)
        return false;
    return a->LocalId < b->LocalId;
}

ContactManager::Iterator::Iterator(int kind, const std::wstring& query)
{
    const LoginManager* login = LoginManager::getInstance();
    if (!login->isLoggedIn())
        return;
    for (const ObjectMap::value_type& entry : ContactManager::getInstance()->objects()) {
        const boost::shared_ptr<Contact>& contact = entry.second;
        // Only the answer of matches() is used, but the list must be new for each contact:
        // leftover hits would make later contacts match too.
        ContactMatches hits;
        if (contact->Visible && !contact->sortKey(true).empty() && contact->matches(query, hits)
            && (kind != SORT_RANK || contact->Rank != 0))
            contacts_.push_back(contact);
    }
    // Start of the part sorted by name. It moves past the own contact when that was selected;
    // otherwise it stays at the beginning and the whole list is sorted.
    std::vector<boost::shared_ptr<Contact>>::iterator rest = contacts_.begin();
    for (std::vector<boost::shared_ptr<Contact>>::iterator it = contacts_.begin(); it != contacts_.end(); ++it) {
        if ((*it)->LocalId == login->myContactId()) {
            std::iter_swap(contacts_.begin(), it);
            ++rest;
            break;
        }
    }
    if (kind == SORT_RANK) {
        // Sorts from the very beginning, so here the own contact takes the place its rank gives
        // it.
        std::sort(contacts_.begin(), contacts_.end(), compareContactsByRank);
    } else if (kind == SORT_FIRST_NAME || kind == SORT_LAST_NAME) {
        const bool firstNameFirst = kind == SORT_FIRST_NAME;
        std::sort(rest, contacts_.end(),
                  [firstNameFirst](const boost::shared_ptr<Contact>& a, const boost::shared_ptr<Contact>& b) {
                      return a->sortKey(firstNameFirst) < b->sortKey(firstNameFirst);
                  });
    }
}

Contact* ContactManager::Iterator::next()
{
    return cursor_ < contacts_.size() ? contacts_[cursor_++].get() : nullptr;
}

boost::shared_ptr<Contact> ContactManager::createMyContact(const TQInt64& userId)
{
    const boost::shared_ptr<Contact> contact(new Contact(L"Me", std::wstring(), std::wstring(), 1, std::wstring(),
                                                         std::wstring(), std::wstring(), std::wstring(), true,
                                                         std::vector<std::wstring>(), std::vector<GenericRoute>()));
    contact->Id = userId;
    contact->Revision = 1;
    // The empty text returns early from setEmail(), so the address stays empty and no error is
    // logged.
    contact->addEmailRoute(EmailRoute(std::wstring()));
    return contact;
}

void ContactManager::ensureMyContact(const TQInt64& userId)
{
    Objects batch(1, createMyContact(userId));
    handleDsObjects(batch);
    load(false);
}

boost::shared_ptr<Contact> ContactManager::findByRoute(const GenericRoute& route) const
{
    // The conversion lower-cases the address as it did for the contacts' own routes, so an address
    // typed in capitals is still found.
    const EmailRoute email(route);
    if (email.address().empty())
        return boost::shared_ptr<Contact>();
    for (const ObjectMap::value_type& entry : objects())
        if (entry.second->hasEmailRoute(email))
            return entry.second;
    return boost::shared_ptr<Contact>();
}

void ContactManager::deleteContacts(const std::vector<TQInt64>& localIds)
{
    const std::vector<TQInt64> ids = serverIdsOf(localIds);
    if (!ids.empty())
        TQServerApi::getInstance()->deleteObjects(L"Contacts", ids);
}

void ContactManager::addContacts(const std::vector<Contact>& contacts)
{
    std::vector<Contact> added, edited;
    for (const Contact& contact : contacts) {
        if (contact.Id != 0) {
            edited.push_back(contact);
            continue;
        }
        boost::shared_ptr<Contact> held;
        // Relies on emailRoutes() being filled; addresses present only in Route are not looked up.
        // The first address that a held contact has decides.
        for (const EmailRoute& route : contact.emailRoutes()) {
            // The kind must be spelled exactly like kEmailKind, or findByRoute() sees no e-mail
            // address.
            held = findByRoute(GenericRoute(L"Email", route.address()));
            if (held)
                break;
        }
        if (held) {
            Contact copy(contact);
            // Both ids come from the held contact so that the edit is aimed at it; all other
            // fields are the caller's.
            copy.Id = held->Id;
            copy.LocalId = held->LocalId;
            edited.push_back(copy);
        } else {
            added.push_back(contact);
        }
    }
    if (!added.empty())
        TQServerApi::getInstance()->addContacts(added);
    if (!edited.empty())
        TQServerApi::getInstance()->editContacts(edited);
}

} // namespace tesvara
