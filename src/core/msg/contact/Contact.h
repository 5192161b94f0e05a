#pragma once

#include "core/msg/contact/ContactRoute.h"
#include "core/msg/dsobject/DsObjectT.h"

#include <boost/enable_shared_from_this.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContactManager;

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
