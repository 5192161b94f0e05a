#pragma once

// Helpers for tests of the messaging managers and their database:
//   test::MessagingReset reset;          // managers empty, nobody logged in
//   test::logIn(1000);                   // "Logged In" with the own contact
//   test::NotificationLog contacts;      // records ContactManager's batches
//   test::LoginStateLog log;             // records loginStateChanged
//   test::DsObjectDbConfig config("<DsObjects>true</DsObjects>");

#include "core/msg/MessageManager.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/AttachmentManager.h"
#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"

#include <string>
#include <vector>

namespace tesvara::test {

// Logs out, empties the three managers and clears their loaded flags, now
// and when it goes.
class MessagingReset {
public:
    MessagingReset() { reset(); }
    ~MessagingReset() { reset(); }
    MessagingReset(const MessagingReset&) = delete;
    MessagingReset& operator=(const MessagingReset&) = delete;

    static void reset()
    {
        ContactManager::getInstance();
        MessageManager::getInstance();
        AttachmentManager::getInstance();
        LoginManager* login = LoginManager::getInstance();
        login->setState(LoginManager::kAuthorizing);
        login->setState(LoginManager::kNotLoggedIn);
        login->restartForTesting();
        ContactManager::getInstance()->load(false);
        MessageManager::getInstance()->load(false);
        AttachmentManager::getInstance()->load(false);
    }
};

// Logs the user in as a successful login does: the record, the own
// contact, then "Logged In". Returns the own contact's local id.
inline TQInt64 logIn(uint64_t userId)
{
    LoginManager* login = LoginManager::getInstance();
    login->setCredentialsForTesting(LoginStore(TQInt64(userId), L"session", L"secret"));
    login->updateMyContact();
    login->setState(LoginManager::kLoggedIn);
    return login->myContactId();
}

// The login states announced while the log lives, in order.
class LoginStateLog : public sigslot::has_slots<> {
public:
    LoginStateLog() { loginStateChanged.connect(this, &LoginStateLog::record); }

    const std::vector<std::wstring>& states() const { return states_; }
    void clear() { states_.clear(); }

private:
    void record(const std::wstring& state) { states_.push_back(state); }

    std::vector<std::wstring> states_;
};

// The batches one manager type announces while the log lives.
template <class T>
class NotificationLogT : public sigslot::has_slots<> {
public:
    NotificationLogT() { DsObjectManagerT<T>::objectsChanged.connect(this, &NotificationLogT::record); }

    const std::vector<DsObjectManager::Notifications>& batches() const { return batches_; }
    void clear() { batches_.clear(); }

private:
    void record(const DsObjectManager::Notifications& batch) { batches_.push_back(batch); }

    std::vector<DsObjectManager::Notifications> batches_;
};

// The developer configuration's "DsObjectDb" domain with these keys (XML
// elements) while it lives; no configuration afterwards.
class DsObjectDbConfig {
public:
    explicit DsObjectDbConfig(const std::string& keys) { apply("<Tesvara><DsObjectDb>" + keys + "</DsObjectDb></Tesvara>"); }
    ~DsObjectDbConfig() { apply("<Tesvara/>"); }
    DsObjectDbConfig(const DsObjectDbConfig&) = delete;
    DsObjectDbConfig& operator=(const DsObjectDbConfig&) = delete;

private:
    static void apply(const std::string& text)
    {
        ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
    }
};

} // namespace tesvara::test
