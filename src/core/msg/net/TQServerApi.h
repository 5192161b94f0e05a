#pragma once

#include "core/msg/dsobject/DsObjectManager.h"
#include "core/msg/dsobject/TQInt.h"
#include "core/msg/net/TQServerError.h"
#include "core/msg/net/TQServerRequest.h"
#include "core/msg/poll/PollManager.h"
#include "core/utils/HttpRequest.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class Contact;
class DomNode;
class SendMessageW;

// The client of the messaging service: one sending operation per request
// kind, and the handling of every reply. Sending runs on the program's
// thread. List replies are parsed, unmarshalled and stored on the server
// worker; what they change of the program's state (the error report, the
// login, the managers, the poller's revisions) is handed to the program's
// thread, and only while the user is still logged in.
class TQServerApi {
public:
    typedef boost::shared_ptr<TQServerRequest> RequestPtr;
    // Shows a notice to the user: its text and the atlas name of its icon.
    typedef boost::function<void(const std::wstring& text, const std::string& icon)> NoticeHook;

    static const wchar_t* const kLostConnection; // "Lost Connection to Server"
    // "No messaging service is configured."
    static const wchar_t* const kNoService;

    // Completes its request: hands the finished reply on and deletes itself,
    // which lets the request go.
    class TQServerListener : public HttpRequest::Listener {
    public:
        explicit TQServerListener(const RequestPtr& request) : request_(request) {}
        void stateChanged(HttpRequest* httpRequest) override;

    private:
        RequestPtr request_;
    };

    static TQServerApi* getInstance();

    // The viewer installs how notices reach the user; none shows nothing.
    // Program's thread.
    static void setNoticeHook(const NoticeHook& hook);

    // Requests whose reply has been handled so far in this process (a List
    // reply once the worker's results reached the program's thread).
    static unsigned completedForTesting();
    // Requests posted so far in this process.
    static unsigned postedForTesting();

    void challenge();
    void authenticate(const std::wstring& userName, const std::wstring& challenge, const std::wstring& response);
    void reauthenticate();
    void logout();
    void list(const std::wstring& kind, const TQInt64& revision, bool memOnly, int32_t start, int32_t end);
    void deleteObjects(const std::wstring& kind, const std::vector<TQInt64>& ids);
    void flagMessages(const std::vector<TQInt64>& ids, const std::wstring& status);
    void addContacts(const std::vector<Contact>& contacts);
    void editContacts(const std::vector<Contact>& contacts);
    // True when the Messages/Send request was posted; then `done` learns,
    // once its reply has been handled, whether the service took the
    // messages.
    bool sendMessages(const std::vector<SendMessageW>& messages,
                      const TQServerRequest::Completion& done = TQServerRequest::Completion());
    void poll(const PollManager::Revisions& revisions);
    void readContacts(const std::vector<TQInt64>& ids);
    void readMessages(const std::vector<TQInt64>& ids);

    // The Data contents, each line at depth 2 or deeper.
    static std::wstring authenticateXml(const std::wstring& userName, const std::wstring& challenge,
                                        const std::wstring& response);
    static std::wstring listXml(const TQInt64& revision, bool memOnly, int32_t start, int32_t end);
    static std::wstring deleteXml(const std::vector<TQInt64>& ids);
    static std::wstring readXml(const std::vector<TQInt64>& ids);
    static std::wstring flagMessageXml(const std::vector<TQInt64>& ids, const std::wstring& status);
    static std::wstring addContactXml(const std::vector<Contact>& contacts);
    static std::wstring editContactXml(const std::vector<Contact>& contacts);
    static std::wstring sendMessageXml(const std::vector<SendMessageW>& messages);
    static std::wstring pollXml(const PollManager::Revisions& revisions);

    static std::vector<TQInt64> nonZeroIds(const std::vector<TQInt64>& ids);
    // The contacts whose service id is set (withId) or not.
    static std::vector<Contact> filterContacts(const std::vector<Contact>& contacts, bool withId);
    static std::vector<SendMessageW> filterMessages(const std::vector<SendMessageW>& messages, bool withId);

    // A request with its listener attached.
    RequestPtr createRequest(const std::wstring& type, const std::wstring& method);

    // Every completed request; List requests go on to the server worker,
    // which calls this again with onWorker set. True when the reply went on
    // to the worker.
    bool handleServerResponse(const RequestPtr& request, bool onWorker);
    // Whether the reply failed, and how. Any thread.
    static bool serverError(TQServerRequest& request, TQServerError& error);
    // Reports a failure: the login fails for Auth requests and code 5, the
    // error log, the notice. Program's thread.
    void reportServerError(const TQServerError& error, const std::wstring& method);

    void handleAuthResponse(const boost::shared_ptr<DomNode>& data, const std::wstring& method);
    void handleChallengeReply(const boost::shared_ptr<DomNode>& data);
    void handleAuthenticated(const boost::shared_ptr<DomNode>& data);
    void handleReauthenticated(const boost::shared_ptr<DomNode>& data);
    // Unmarshalls the objects of the reply and stores them in one batch of
    // the local store; false when that batch did not commit.
    bool handleDsObjects(const boost::shared_ptr<DomNode>& data, DsObjectManager::Objects& objects);
    void unmarshallDsObject(const boost::shared_ptr<DomNode>& element, DsObjectManager::Objects& objects);
    void handlePollResponse(const boost::shared_ptr<DomNode>& data);
    // Compares the service's schema with the stored one; a reply without
    // one leaves the store as it is.
    bool checkServerSchema(const boost::shared_ptr<DomNode>& schema);

private:
    TQServerApi() {}

    // True when the request was posted.
    bool send(const std::wstring& type, const std::wstring& method, const std::wstring& data,
              const TQServerRequest::Completion& done = TQServerRequest::Completion());
    void handleOnProgramThread(TQServerRequest& request);
    void handleOnWorker(TQServerRequest& request);
};

} // namespace tesvara
