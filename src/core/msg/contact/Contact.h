#pragma once

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/dsobject/DsObjectT.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <deque>
#include <string>
#include <vector>

namespace tesvara {

class Contact;
class ContactManager;

// One search hit: the field text that matched and its contact.
class ContactMatch {
public:
    ContactMatch(const std::wstring& text, const boost::shared_ptr<Contact>& contact)
        : text_(text), contact_(contact)
    {
    }
    const std::wstring& text() const { return text_; }
    const boost::shared_ptr<Contact>& contact() const { return contact_; }

private:
    std::wstring text_;
    boost::shared_ptr<Contact> contact_;
};
typedef std::deque<ContactMatch> ContactMatches;

// A person in the user's address book on the messaging service.
class Contact : public DsObjectT<Contact, ContactManager>,
                public boost::enable_shared_from_this<Contact> {
public:
    static constexpr const wchar_t* kTypeName = L"Contact";

    // Every text and list empty, Rank 0, Visible true.
    Contact();
    Contact(const std::wstring& nickname, const std::wstring& firstname, const std::wstring& lastname,
            int rank, const std::wstring& photoUrl, const std::wstring& origin, const std::wstring& icon,
            const std::wstring& metadata, bool visible, const std::vector<std::wstring>& alt,
            const std::vector<GenericRoute>& route);
    Contact(const Contact&) = default;
    Contact& operator=(const Contact&) = default;

    void marshall(Archive& archive) override;
    // buildEmailRoutes.
    void afterLoad() override;
    std::wstring typeName() const override { return kTypeName; }

    // Nickname; else first and last name; else either one; else the first
    // alternative name; else the first e-mail address; else empty.
    std::wstring displayName() const;
    // Appends an e-mail route for each "Email:" route that holds an address;
    // the e-mail routes are not cleared first.
    void buildEmailRoutes();
    // Adds the route to the e-mail routes and its "Email:" form to Route.
    void addEmailRoute(const EmailRoute& route);
    // One of the e-mail routes has exactly this address (case counts).
    bool hasEmailRoute(const ContactRoute& route) const;

    const std::vector<EmailRoute>& emailRoutes() const { return emailRoutes_; }

    // The lower-cased (A to Z) ordering and search key: the nickname; else,
    // when asked first, the first name; else the last name; else the first
    // name; else the first alternative name or, without one, the first e-mail
    // address; else empty.
    std::wstring sortKey(bool firstNameFirst) const;
    // Whether the nickname, first or last name starts with the word ignoring
    // case (the first that does is a hit). Unless namesOnly, also every
    // alternative name and e-mail address that starts with it is a hit, and
    // the answer is whether there are hits at all.
    bool matchName(const std::wstring& word, bool namesOnly, ContactMatches& hits);
    // One word matches as matchName; two words must each start a name; a
    // leading blank or a third word matches nothing. Trailing blanks are
    // ignored and the empty query matches everyone.
    bool matches(const std::wstring& query, ContactMatches& hits);

    std::wstring Nickname;
    std::wstring Firstname;
    std::wstring Lastname;
    // The service's rank; 0 for contacts it does not rank.
    int Rank;
    std::wstring PhotoUrl;
    std::wstring Origin;
    std::wstring Icon;
    std::wstring Metadata;
    // Hidden contacts are left out of the contact lists.
    bool Visible;
    // Alternative names.
    std::vector<std::wstring> Alt;
    std::vector<GenericRoute> Route;

private:
    std::vector<EmailRoute> emailRoutes_;
};

extern template class DsObjectT<Contact, ContactManager>;

} // namespace tesvara
