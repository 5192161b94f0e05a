/*
 * Holds one address book entry and derives from it the names to show, to sort by and to search.
 * Route is the archived form of the addresses; emailRoutes_ is built from it by afterLoad() and is
 * what lookups, names and searches read. A search goes through matches(), which splits the query
 * into words and leaves each word to matchName().
 */
#include "core/msg/contact/Contact.h"

#include "core/msg/contact/ContactManager.h"
#include "core/msg/dsobject/Archive.h"
#include "core/utils/TextUtils.h"

namespace tesvara {

// The header declares this instantiation extern, so the template's code for Contact has to be
// produced here, once, or other users would fail to link.
template class DsObjectT<Contact, ContactManager>;

Contact::Contact() : Rank(0), Visible(true) {}

// Fills Route but not emailRoutes_: a contact built this way has no e-mail routes until
// buildEmailRoutes() or addEmailRoute() runs.
Contact::Contact(const std::wstring& nickname, const std::wstring& firstname, const std::wstring& lastname,
                 int rank, const std::wstring& photoUrl, const std::wstring& origin, const std::wstring& icon,
                 const std::wstring& metadata, bool visible, const std::vector<std::wstring>& alt,
                 const std::vector<GenericRoute>& route)
    : Nickname(nickname),
      Firstname(firstname),
      Lastname(lastname),
      Rank(rank),
      PhotoUrl(photoUrl),
      Origin(origin),
      Icon(icon),
      Metadata(metadata),
      Visible(visible),
      Alt(alt),
      Route(route)
{
}

// Both branches must name the same fields with the same types, so a new field needs a line in
// each. emailRoutes_ is left out because Route already carries the addresses.
void Contact::marshall(Archive& archive)
{
    archive.setTypeName(kTypeName);
    DsObject::marshall(archive);
    if (archive.isStoring()) {
        archive.putText(L"Nickname", Nickname);
        archive.putText(L"Firstname", Firstname);
        archive.putText(L"Lastname", Lastname);
        archive.putInt(L"Rank", Rank);
        archive.putText(L"PhotoUrl", PhotoUrl);
        archive.putText(L"Origin", Origin);
        archive.putText(L"Icon", Icon);
        archive.putText(L"Metadata", Metadata);
        archive.putBool(L"Visible", Visible);
        archive.putTextList(L"Alt", Alt);
        archive.putRouteList(L"Route", Route);
    } else {
        archive.getText(L"Nickname", Nickname);
        archive.getText(L"Firstname", Firstname);
        archive.getText(L"Lastname", Lastname);
        archive.getInt(L"Rank", Rank);
        archive.getText(L"PhotoUrl", PhotoUrl);
        archive.getText(L"Origin", Origin);
        archive.getText(L"Icon", Icon);
        archive.getText(L"Metadata", Metadata);
        archive.getBool(L"Visible", Visible);
        archive.getTextList(L"Alt", Alt);
        archive.getRouteList(L"Route", Route);
    }
}

void Contact::afterLoad()
{
    buildEmailRoutes();
}

std::wstring Contact::displayName() const
{
    if (!Nickname.empty())
        return Nickname;
    if (!Firstname.empty() && !Lastname.empty())
        return Firstname + L" " + Lastname;
    if (!Firstname.empty())
        return Firstname;
    if (!Lastname.empty())
        return Lastname;
    if (!Alt.empty())
        return Alt.front();
    if (!emailRoutes_.empty())
        return emailRoutes_.front().address();
    return std::wstring();
}

void Contact::buildEmailRoutes()
{
    for (const GenericRoute& route : Route) {
        // A route of another kind converts to an empty address and is skipped.
        const EmailRoute email(route);
        if (!email.address().empty())
            emailRoutes_.push_back(email);
    }
}

// Updates both lists together: Route is what gets archived, emailRoutes_ what gets searched. An
// empty address is accepted here.
void Contact::addEmailRoute(const EmailRoute& route)
{
    emailRoutes_.push_back(route);
    Route.push_back(GenericRoute(GenericRoute::kEmailKind, route.address()));
}

bool Contact::hasEmailRoute(const ContactRoute& route) const
{
    // The addresses are compared without a kind prefix, so a generic route has to be converted to
    // an EmailRoute first, as findByRoute() does.
    for (const EmailRoute& email : emailRoutes_)
        if (email.address() == route.address())
            return true;
    return false;
}

// For first name "Ann" and last name "Zed" without a nickname, the key is "ann" when the first
// name is asked first and "zed" otherwise.
std::wstring Contact::sortKey(bool firstNameFirst) const
{
    std::wstring key;
    if (!Nickname.empty())
        key = Nickname;
    else if (firstNameFirst && !Firstname.empty())
        key = Firstname;
    else if (!Lastname.empty())
        key = Lastname;
    else if (!Firstname.empty())
        key = Firstname;
    else if (!Alt.empty())
        key = Alt.front();
    else if (!emailRoutes_.empty())
        key = emailRoutes_.front().address();
    return lowerCaseCopy(key);
}

bool Contact::matchName(const std::wstring& word, bool namesOnly, ContactMatches& hits)
{
    for (const std::wstring* name : {&Nickname, &Firstname, &Lastname}) {
        if (startsWithIgnoreCase(*name, word)) {
            // shared_from_this() needs a contact owned by a boost::shared_ptr, so a plain value
            // copy cannot be searched.
            hits.push_back(ContactMatch(*name, shared_from_this()));
            return true;
        }
    }
    if (namesOnly)
        return false;
    for (const std::wstring& alt : Alt)
        if (startsWithIgnoreCase(alt, word))
            hits.push_back(ContactMatch(alt, shared_from_this()));
    for (const EmailRoute& route : emailRoutes_)
        if (startsWithIgnoreCase(route.address(), word))
            hits.push_back(ContactMatch(route.address(), shared_from_this()));
    // Hits are appended and never cleared, so entries already in the list would count as a match;
    // pass an empty list for each contact.
    return !hits.empty();
}

bool Contact::matches(const std::wstring& query, ContactMatches& hits)
{
    const size_t blank = query.find(L' ');
    if (blank == std::wstring::npos)
        return matchName(query, false, hits);
    if (blank == 0)
        return false;
    const std::wstring first = query.substr(0, blank);
    // Several blanks may separate the words: in "ann  z" the first blank is at 3 and the second
    // word starts at 5.
    const size_t second = query.find_first_not_of(L' ', blank);
    if (second == std::wstring::npos)
        return matchName(first, false, hits);
    if (query.find(L' ', second) != std::wstring::npos)
        return false;
    // Either word may start any of the three names, so "zed ann" also finds Ann Zed. When only the
    // first word matches, its hit stays in the list although the answer is false.
    return matchName(first, true, hits) && matchName(query.substr(second), true, hits);
}

} // namespace tesvara
