#pragma once

#include <string>

namespace tesvara {

// How a contact is reached: one address text.
class ContactRoute {
public:
    virtual ~ContactRoute() {}
    virtual bool isValid() const = 0;

    const std::wstring& address() const { return address_; }

protected:
    ContactRoute() {}
    explicit ContactRoute(const std::wstring& address) : address_(address) {}
    ContactRoute(const ContactRoute&) = default;
    ContactRoute& operator=(const ContactRoute&) = default;

    std::wstring address_;
};

// Any address, written as kind, colon and value ("Email:joe@example.com");
// the form in which routes travel and are stored.
class GenericRoute : public ContactRoute {
public:
    static const wchar_t* const kEmailKind; // "Email"

    GenericRoute() {}
    // The address as it stands.
    explicit GenericRoute(const std::wstring& address) : ContactRoute(address) {}
    GenericRoute(const std::wstring& kind, const std::wstring& value);

    bool isValid() const override { return !address_.empty(); }
};

// A checked, lower-case e-mail address, or the empty text.
class EmailRoute : public ContactRoute {
public:
    EmailRoute() {}
    // setEmail of the text.
    explicit EmailRoute(const std::wstring& text);
    // The address after "Email:" when the other route is of the e-mail kind
    // (the kind compared exactly); empty otherwise.
    explicit EmailRoute(const ContactRoute& route);

    bool isValid() const override { return !address_.empty(); }

    // Takes the first e-mail address found in the text, lower-cased, with
    // everything around it dropped. A text without one leaves the address as
    // it was and is logged as an error; the empty text changes nothing.
    void setEmail(const std::wstring& text);

    // The address as it stands, unchecked (stored rows read back this way).
    static EmailRoute fromStoredAddress(const std::wstring& address);
};

} // namespace tesvara
