/*
 * Talks to the messaging service: it builds request bodies, sends them, and turns replies into
 * stored objects, login steps and revisions. Requests go out through send; the listener later
 * calls handleServerResponse, which gives List replies to a worker and handles the others at once.
 * The worker parses and stores the rows, then posts finishList or finishFailedList, because
 * managers, login and poller are to be called on the program's thread. The revision of a reply
 * with rows reaches the poller only if those rows were committed, so that lost rows can be listed
 * again.
 */
#include "core/msg/net/TQServerApi.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/db/DsObjectDb.h"
#include "core/msg/db/SchemaStore.h"
#include "core/msg/dsobject/Archive.h"
#include "core/msg/dsobject/DsObject.h"
#include "core/msg/dsobject/DsObjectFactory.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/message/SendMessageW.h"
#include "core/msg/net/TQServerApiAsync.h"
#include "core/msg/net/TQServerRequest.h"
#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/XmlWriter.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/bind/bind.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace tesvara {

namespace {

// A function-local static is built on first use, so the hook can be set at any point of the
// program's start.
TQServerApi::NoticeHook& noticeHook()
{
    static TQServerApi::NoticeHook hook;
    return hook;
}

// Counters for tests: posted counts the requests that went out, completed those whose reply has
// been dealt with. A List reply that went to the worker is counted after its results are back.
std::atomic<unsigned> posted(0);
std::atomic<unsigned> completed(0);

typedef std::chrono::steady_clock Clock;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The decoded text of the node's first child of that name; empty without one.
std::wstring childText(const boost::shared_ptr<DomNode>& node, const wchar_t* name, bool* found = nullptr)
{
    // A null node is treated like one without the child. The found flag tells a missing element
    // from an empty one, as both give an empty text.
    const boost::shared_ptr<DomNode> child = node ? node->firstChildByTag(name) : boost::shared_ptr<DomNode>();
    if (found)
        *found = static_cast<bool>(child);
    return child ? htmlEntityDecode(child->text()) : std::wstring();
}

// The whole text as a signed decimal number; 0 otherwise.
int32_t parseErrorCode(const std::wstring& text)
{
    TQInt<int32_t> code;
    code.setFromString(text);
    return code.value();
}

// The whole text as a decimal number of seconds, which the poller keeps
// within bounds; 0 when it is no number.
double parseInterval(const std::wstring& text)
{
    const std::string digits = toUtf8(text);
    if (digits.empty())
        return 0;
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    // strtod reads the longest numeric start, so "30s" would pass as 30; the end pointer then
    // stops short of the text and the answer is 0. NaN is refused here because ordered comparisons
    // with it are false, so a range check may not catch it.
    if (end != digits.c_str() + digits.size() || std::isnan(value))
        return 0;
    return value;
}

// Replies of the login exchange belong to the attempt that sent them.
bool isLoginExchange(const TQServerRequest& request)
{
    // Logout is left out, so its reply is handled whichever attempt is current.
    return request.type() == L"Auth" &&
           (request.method() == L"Challenge" || request.method() == L"Authenticate" ||
            request.method() == L"Reauthenticate");
}

template <class Object>
std::wstring objectsXml(const std::vector<Object>& objects)
{
    XmlWriter writer(true, 2);
    writer.startElement("DsObjects");
    for (const Object& object : objects)
        writer.writeText(object.toXmlString(3));
    writer.endElement();
    return writer.getWideString();
}

// Deleting and reading share this body: ids 7 and 9 give one DsObjects element with two Id
// children.
std::wstring idsXml(const std::vector<TQInt64>& ids)
{
    XmlWriter writer(true, 2);
    writer.startElement("DsObjects");
    for (const TQInt64& id : ids)
        writer.writeUInt64Element("Id", id.value());
    writer.endElement();
    return writer.getWideString();
}

// The parts of a List reply that belong to the program's thread: dropped
// when the user logged out meanwhile.
void finishList(const DsObjectManager::Objects& objects, bool hasRevision, const RevisionStore& revision)
{
    if (LoginManager::getInstance()->isLoggedIn()) {
        // The objects are saved before the poller hears of the revision that covers them.
        if (!objects.empty())
            DsObjectManager::saveObjectsSync(objects);
        // This flag is also false when the reply had a revision but its rows did not commit. The
        // poller then hears just that the List is over and is not given the new revision.
        if (hasRevision)
            PollManager::getInstance()->handleRevision(revision);
        else
            PollManager::getInstance()->handleListEnded(revision.dsObjectType());
    }
    // Counted for a dropped result too, since the request is over either way.
    ++completed;
}

// Serves a List that failed on the worker as well as a request that send could not get out. The
// second kind was never counted as posted, so the completed counter is raised in finishFailedList
// and not here.
void reportOnProgramThread(const TQServerError& error, const std::wstring& method)
{
    TQServerApi::getInstance()->reportServerError(error, method);
    // A failed List may be asked again at the next poll.
    if (method == L"List")
        PollManager::getInstance()->handleListEnded(error.requestType);
}

void finishFailedList(const TQServerError& error, const std::wstring& method)
{
    reportOnProgramThread(error, method);
    ++completed;
}

} // namespace

const wchar_t* const TQServerApi::kLostConnection = L"Lost Connection to Server";
const wchar_t* const TQServerApi::kNoService = L"No messaging service is configured.";

TQServerApi* TQServerApi::getInstance()
{
    // Never deleted, so no static destructor can take the object away from a late reply.
    static TQServerApi* api = new TQServerApi;
    return api;
}

void TQServerApi::setNoticeHook(const NoticeHook& hook)
{
    noticeHook() = hook;
}

unsigned TQServerApi::completedForTesting()
{
    return completed.load();
}

unsigned TQServerApi::postedForTesting()
{
    return posted.load();
}

// ---- sending

TQServerApi::RequestPtr TQServerApi::createRequest(const std::wstring& type, const std::wstring& method)
{
    RequestPtr request(new TQServerRequest(type, method));
    // The listener holds a shared pointer to the request and so keeps it alive after send has
    // returned, while the request knows the listener by plain pointer. The listener must be
    // deleted exactly once: by itself in stateChanged, or by send when nothing went out.
    request->setListener(new TQServerListener(request));
    return request;
}

bool TQServerApi::send(const std::wstring& type, const std::wstring& method, const std::wstring& data,
                       const TQServerRequest::Completion& done)
{
    RequestPtr request = createRequest(type, method);
    // Stamps the request with the login attempt it belongs to; handleOnProgramThread compares the
    // stamp when a login reply arrives.
    request->setLoginAttempt(LoginManager::getInstance()->currentAttempt());
    request->setCompletion(done);
    // Kept aside because the failure path clears the request's pointer before it deletes the
    // listener.
    HttpRequest::Listener* listener = request->listener();
    const TQServerRequest::SendResult result = request->send(data);
    if (result == TQServerRequest::Posted) {
        ++posted;
        return true;
    }
    // Nothing will ever complete: the listener and with it the request go,
    // and the caller, told by the answer, hears nothing more.
    request->setCompletion(TQServerRequest::Completion());
    // Both pointers to the listener are cleared before the delete, so neither request object can
    // call it afterwards. The local shared pointer keeps the request alive while the listener
    // gives up its own.
    if (request->httpRequest())
        request->httpRequest()->setListener(nullptr);
    request->setListener(nullptr);
    delete listener;
    // Any other result ends in a plain false, without a notice.
    if (result == TQServerRequest::Failed || result == TQServerRequest::NoService) {
        const bool lost = result == TQServerRequest::Failed;
        TQServerError error;
        error.errorCode = lost ? TQServerError::kLostConnection : TQServerError::kNoService;
        error.errorString = lost ? kLostConnection : kNoService;
        error.requestType = type;
        reportOnProgramThread(error, method);
    }
    return false;
}

// Starts the login exchange; the reply reaches LoginManager::handleChallenge by way of
// handleChallengeReply.
void TQServerApi::challenge()
{
    send(L"Auth", L"Challenge", std::wstring());
}

void TQServerApi::authenticate(const std::wstring& userName, const std::wstring& challengeText,
                               const std::wstring& response)
{
    send(L"Auth", L"Authenticate", authenticateXml(userName, challengeText, response));
}

void TQServerApi::reauthenticate()
{
    send(L"Auth", L"Reauthenticate", std::wstring());
}

void TQServerApi::logout()
{
    send(L"Auth", L"Logout", std::wstring());
}

void TQServerApi::list(const std::wstring& kind, const TQInt64& revision, bool memOnly, int32_t start, int32_t end)
{
    send(kind, L"List", listXml(revision, memOnly, start, end));
}

void TQServerApi::deleteObjects(const std::wstring& kind, const std::vector<TQInt64>& ids)
{
    // An id of 0 means the service has given none. From 0, 12 and 0 just 12 is sent, and when
    // nothing is left no request goes out.
    const std::vector<TQInt64> kept = nonZeroIds(ids);
    if (!kept.empty())
        send(kind, L"Delete", deleteXml(kept));
}

void TQServerApi::flagMessages(const std::vector<TQInt64>& ids, const std::wstring& status)
{
    const std::vector<TQInt64> kept = nonZeroIds(ids);
    if (!kept.empty())
        send(L"Messages", L"Flag", flagMessageXml(kept, status));
}

void TQServerApi::addContacts(const std::vector<Contact>& contacts)
{
    // Adding takes contacts without a service id and editing takes those with one; a contact of
    // the other sort is left out without notice.
    const std::vector<Contact> kept = filterContacts(contacts, false);
    if (!kept.empty())
        send(L"Contacts", L"Add", addContactXml(kept));
}

void TQServerApi::editContacts(const std::vector<Contact>& contacts)
{
    const std::vector<Contact> kept = filterContacts(contacts, true);
    if (!kept.empty())
        send(L"Contacts", L"Edit", editContactXml(kept));
}

bool TQServerApi::sendMessages(const std::vector<SendMessageW>& messages, const TQServerRequest::Completion& done)
{
    // Messages that already have a service id are left out. When none remains the answer is false
    // and done is not called, just as when send fails.
    const std::vector<SendMessageW> kept = filterMessages(messages, false);
    return !kept.empty() && send(L"Messages", L"Send", sendMessageXml(kept), done);
}

void TQServerApi::poll(const PollManager::Revisions& revisions)
{
    send(L"Object", L"Poll", pollXml(revisions));
}

void TQServerApi::readContacts(const std::vector<TQInt64>& ids)
{
    const std::vector<TQInt64> kept = nonZeroIds(ids);
    if (!kept.empty())
        send(L"Contacts", L"Read", readXml(kept));
}

void TQServerApi::readMessages(const std::vector<TQInt64>& ids)
{
    const std::vector<TQInt64> kept = nonZeroIds(ids);
    if (!kept.empty())
        send(L"Messages", L"Read", readXml(kept));
}

std::wstring TQServerApi::authenticateXml(const std::wstring& userName, const std::wstring& challengeText,
                                          const std::wstring& response)
{
    XmlWriter writer(true, 2);
    writer.writeElement("Username", userName);
    writer.writeElement("Challenge", challengeText);
    writer.writeElement("Response", response);
    return writer.getWideString();
}

std::wstring TQServerApi::listXml(const TQInt64& revision, bool memOnly, int32_t start, int32_t end)
{
    XmlWriter writer(true, 2);
    writer.startElement("DsObjects");
    writer.writeUInt64Element("Revision", revision.value());
    // The element is written for true and left out for false.
    if (memOnly)
        writer.writeElement("MemOnly", L"true");
    writer.writeIntElement("Start", start);
    writer.writeIntElement("End", end);
    writer.endElement();
    return writer.getWideString();
}

std::wstring TQServerApi::deleteXml(const std::vector<TQInt64>& ids)
{
    return idsXml(ids);
}

std::wstring TQServerApi::readXml(const std::vector<TQInt64>& ids)
{
    return idsXml(ids);
}

std::wstring TQServerApi::flagMessageXml(const std::vector<TQInt64>& ids, const std::wstring& status)
{
    XmlWriter writer(true, 2);
    writer.startElement("DsObjects");
    for (const TQInt64& id : ids) {
        writer.startElement("Message");
        writer.writeUInt64Element("Id", id.value());
        writer.writeElement("Status", status);
        writer.endElement();
    }
    writer.endElement();
    return writer.getWideString();
}

std::wstring TQServerApi::addContactXml(const std::vector<Contact>& contacts)
{
    return objectsXml(contacts);
}

std::wstring TQServerApi::editContactXml(const std::vector<Contact>& contacts)
{
    return objectsXml(contacts);
}

std::wstring TQServerApi::sendMessageXml(const std::vector<SendMessageW>& messages)
{
    return objectsXml(messages);
}

std::wstring TQServerApi::pollXml(const PollManager::Revisions& revisions)
{
    XmlWriter writer(true, 2);
    // A kind without a known revision is sent as 0, so a poll names both kinds. find is used
    // because the map is const and looking up a missing kind must not add it.
    const auto revisionOf = [&revisions](const wchar_t* kind) {
        const PollManager::Revisions::const_iterator found = revisions.find(kind);
        return found == revisions.end() ? uint64_t(0) : found->second.revision().value();
    };
    writer.writeUInt64Element("ContactsRevision", revisionOf(L"Contacts"));
    writer.writeUInt64Element("MessagesRevision", revisionOf(L"Messages"));
    return writer.getWideString();
}

std::vector<TQInt64> TQServerApi::nonZeroIds(const std::vector<TQInt64>& ids)
{
    std::vector<TQInt64> kept;
    for (const TQInt64& id : ids)
        if (id != 0)
            kept.push_back(id);
    return kept;
}

// Picks one of two groups: for contacts with Ids 0 and 5, withId true keeps the one with 5 and
// false the one with 0.
std::vector<Contact> TQServerApi::filterContacts(const std::vector<Contact>& contacts, bool withId)
{
    std::vector<Contact> kept;
    for (const Contact& contact : contacts)
        if ((contact.Id != 0) == withId)
            kept.push_back(contact);
    return kept;
}

std::vector<SendMessageW> TQServerApi::filterMessages(const std::vector<SendMessageW>& messages, bool withId)
{
    std::vector<SendMessageW> kept;
    for (const SendMessageW& message : messages)
        if ((message.Id != 0) == withId)
            kept.push_back(message);
    return kept;
}

// ---- replies

void TQServerApi::TQServerListener::stateChanged(HttpRequest* httpRequest)
{
    if (httpRequest->state() != HttpRequest::Complete)
        return;
    // Complete may be announced again: this listener answers once.
    httpRequest->setListener(nullptr);
    // The request drops its plain pointer as well, since the listener is deleted at the end of
    // this method.
    request_->setListener(nullptr);
    // A List reply completes once the worker's results are in.
    if (!TQServerApi::getInstance()->handleServerResponse(request_, false))
        ++completed;
    // The listener frees itself as its last act, and its hold on the request goes with it. Nothing
    // after this line may touch a member or the HTTP request.
    delete this;
}

// True means that the reply went to the worker and is not finished, so stateChanged must not count
// it yet. A call with onWorker set skips that branch, which keeps a List from being posted again.
bool TQServerApi::handleServerResponse(const RequestPtr& request, bool onWorker)
{
    // Comes before either path, since both can end in unmarshallDsObject, which asks the factory
    // for a class by element name.
    DsObjectFactory::getInstance()->registerTypes();
    if (!onWorker && request->method() == L"List") {
        // A reply for a user who has logged out meanwhile is dropped.
        if (!LoginManager::getInstance()->isLoggedIn())
            return false;
        TQServerApiAsync::getInstance()->post(request);
        return true;
    }
    if (onWorker)
        handleOnWorker(*request);
    else
        handleOnProgramThread(*request);
    return false;
}

void TQServerApi::handleOnProgramThread(TQServerRequest& request)
{
    // Without this test a slow reply to an earlier login could complete or fail the current one.
    // No completion is called, as the login requests are sent without one.
    if (isLoginExchange(request) && !LoginManager::getInstance()->isCurrentAttempt(request.loginAttempt())) {
        TLOG_DEBUG << "TQServerApi::handleServerResponse Auth/" << toUtf8(request.method())
                   << " reply of an earlier login dropped";
        return;
    }
    const boost::shared_ptr<DomNode> data = request.dataNode();
    TQServerError error;
    if (serverError(request, error)) {
        reportServerError(error, request.method());
        request.complete(false, error.errorString);
        return;
    }
    // Has to come before the logged-in test below: while a login is under way the user is not
    // logged in yet, and the login's own replies would be turned away.
    if (request.type() == L"Auth") {
        handleAuthResponse(data, request.method());
        request.complete(true, std::wstring());
        return;
    }
    // A reply that arrives after the log-out stores nothing, and its sender is told that the
    // request failed.
    if (!LoginManager::getInstance()->isLoggedIn()) {
        request.complete(false, kLostConnection);
        return;
    }
    // The service took the request: what its reply lists is stored below.
    request.complete(true, std::wstring());
    if (request.type() == L"Contacts" || request.type() == L"Messages") {
        DsObjectManager::Objects objects;
        const bool committed = handleDsObjects(data, objects);
        if (!objects.empty())
            DsObjectManager::saveObjects(objects);
        // The parsed objects have gone to the managers even if the commit failed. Leaving here
        // keeps the revision from the poller, so the rows can be asked for again.
        if (!committed)
            return;
    }
    if (request.type() == L"Object" && request.method() == L"Poll")
        handlePollResponse(data);
    bool hasRevision = false;
    const std::wstring revision = childText(data, L"Revision", &hasRevision);
    // Presence decides and not the value, or a reply without the element would be taken for
    // revision 0.
    if (hasRevision) {
        TQInt64 value;
        value.setFromString(revision);
        PollManager::getInstance()->handleRevision(RevisionStore(request.type(), value, false));
    }
}

void TQServerApi::handleOnWorker(TQServerRequest& request)
{
    const auto start = Clock::now();
    // The reply's nodes are asked for here on the worker, and the time up to the log line below is
    // reported as DOM parsing.
    const boost::shared_ptr<DomNode> data = request.dataNode();
    TQServerError error;
    if (serverError(request, error)) {
        // Reporting reaches the login manager, the notice hook and the poller, so it is posted to
        // the program's thread. bind copies the error and the method name, and the queued call
        // does not need this request.
        ThreadQueue::getInstance()->post(boost::bind(&finishFailedList, error, request.method()));
        return;
    }
    TLOG_PERF << "TQServerApi::handleServerResponse " << toUtf8(request.type()) << "/" << toUtf8(request.method())
              << ", dom parsing time: " << millisecondsSince(start);
    DsObjectManager::Objects objects;
    bool committed = true;
    if (request.type() == L"Contacts" || request.type() == L"Messages") {
        committed = handleDsObjects(data, objects);
        TLOG_PERF << "TQServerApi::handleServerResponse " << toUtf8(request.type()) << "/"
                  << toUtf8(request.method()) << ", total processing time: " << millisecondsSince(start)
                  << ", bytes loaded: " << request.bytesReceived();
    }
    // Rows that did not commit must be listed again: no revision for them.
    bool hasRevision = false;
    const std::wstring revisionText = childText(data, L"Revision", &hasRevision);
    TQInt64 revision;
    revision.setFromString(revisionText);
    // Posted even when there are no objects, because the poller must hear that the List ended and
    // the request has to be counted. A failed commit clears the revision flag on the way.
    ThreadQueue::getInstance()->post(boost::bind(&finishList, objects, hasRevision && committed,
                                                 RevisionStore(request.type(), revision, false)));
}

// Errors are looked at first, so a reply with both Errors and Data counts as failed; a reply with
// neither counts as a lost connection. An ErrorCode text of "abc" reads as 0 and is replaced by
// kLostConnection. When the answer is false, error holds the request type alone.
bool TQServerApi::serverError(TQServerRequest& request, TQServerError& error)
{
    const boost::shared_ptr<DomNode> data = request.dataNode();
    const boost::shared_ptr<DomNode> errors = request.errorsNode();
    error = TQServerError();
    error.requestType = request.type();
    if (errors) {
        error.errorCode = parseErrorCode(childText(errors, L"ErrorCode"));
        error.errorString = childText(errors, L"ErrorString");
        error.errorUrl = childText(errors, L"ErrorUrl");
        error.errorUrlName = childText(errors, L"ErrorUrlName");
        // An Errors reply carries no Data, whatever its code says: without a
        // code it still failed.
        if (error.errorCode == 0)
            error.errorCode = TQServerError::kLostConnection;
        if (error.errorString.empty())
            error.errorString = kLostConnection;
        return true;
    }
    if (!data) {
        error.errorCode = TQServerError::kLostConnection;
        error.errorString = kLostConnection;
        return true;
    }
    return false;
}

void TQServerApi::reportServerError(const TQServerError& error, const std::wstring& method)
{
    // An error code that ends the login goes to the login manager whatever the request was, and a
    // failed Auth request does so whatever its code. The log entry and the notice follow in both
    // cases.
    if (error.requestType == L"Auth" || error.errorCode == TQServerError::kEndsLogin)
        LoginManager::getInstance()->handleLoginFailure(method, error);
    TLOG_ERROR << error;
    // Until a hook is set, errors are logged without a notice.
    if (noticeHook())
        noticeHook()(error.errorString, "icon.servererr");
}

// A successful Logout matches no branch, as its reply holds nothing to act on here.
void TQServerApi::handleAuthResponse(const boost::shared_ptr<DomNode>& data, const std::wstring& method)
{
    if (method == L"Challenge")
        handleChallengeReply(data);
    else if (method == L"Authenticate")
        handleAuthenticated(data);
    else if (method == L"Reauthenticate")
        handleReauthenticated(data);
}

void TQServerApi::handleChallengeReply(const boost::shared_ptr<DomNode>& data)
{
    bool found = false;
    const std::wstring challengeText = childText(data, L"Challenge", &found);
    // An element that is present but empty is still handed on.
    if (found)
        LoginManager::getInstance()->handleChallenge(challengeText);
}

void TQServerApi::handleAuthenticated(const boost::shared_ptr<DomNode>& data)
{
    bool hasUser = false, hasSession = false, hasSecret = false;
    TQInt64 userId;
    userId.setFromString(childText(data, L"UserId", &hasUser));
    const std::wstring session = childText(data, L"Session", &hasSession);
    const std::wstring secret = childText(data, L"Secret", &hasSecret);
    // A login needs all three elements; with any of them missing neither the schema check nor the
    // login goes ahead.
    if (!hasUser || !hasSession || !hasSecret)
        return;
    // The schema check can empty the store, so it runs before the login is announced and objects
    // of the new session are stored.
    checkServerSchema(data->firstChildByTag(L"ServerSchema"));
    LoginManager::getInstance()->handleLoginSuccess(LoginStore(userId, session, secret));
}

// Takes just a new session from the reply; no user id or secret is read.
void TQServerApi::handleReauthenticated(const boost::shared_ptr<DomNode>& data)
{
    bool hasSession = false;
    const std::wstring session = childText(data, L"Session", &hasSession);
    if (!hasSession)
        return;
    checkServerSchema(data->firstChildByTag(L"ServerSchema"));
    LoginManager::getInstance()->handleReauthenticate(session);
}

bool TQServerApi::checkServerSchema(const boost::shared_ptr<DomNode>& schema)
{
    // Without the service's version there is nothing to compare: checking
    // against 0 would empty the store at every login.
    if (!schema)
        return true;
    TQInt64 version;
    version.setFromString(htmlEntityDecode(schema->text()));
    DsObjectDb::getInstance()->checkSchema(SchemaStore(L"Server", version));
    return true;
}

// Returns whether the rows were committed. A reply without a list has nothing to commit and gives
// true, so its revision may still be passed on. The objects parsed so far are handed back even
// when the answer is false.
bool TQServerApi::handleDsObjects(const boost::shared_ptr<DomNode>& data, DsObjectManager::Objects& objects)
{
    const boost::shared_ptr<DomNode> list = data ? data->firstChildByTag(L"DsObjects") : boost::shared_ptr<DomNode>();
    if (!list)
        return true;
    const auto start = Clock::now();
    DsObjectDb* db = DsObjectDb::getInstance();
    // One transaction spans the whole list, so a single commit result speaks for all its rows and
    // decides about the one revision they share.
    db->beginTransaction();
    for (const boost::shared_ptr<DomNode>& element : list->children())
        unmarshallDsObject(element, objects);
    const bool committed = db->commitTransaction();
    TLOG_PERF << "TQServerApi::handleDsObjects, unmarshall/store time: " << millisecondsSince(start);
    return committed;
}

void TQServerApi::unmarshallDsObject(const boost::shared_ptr<DomNode>& element, DsObjectManager::Objects& objects)
{
    // Text and comment children have no tag name and make no object.
    const std::wstring name = element->tagName();
    if (name.empty())
        return;
    const boost::shared_ptr<DsObject> object = DsObjectFactory::getInstance()->create(name);
    // An element whose name gives no object is passed over, and the rest of the list is still
    // read.
    if (!object)
        return;
    Archive archive(false);
    archive.loadFromDom(element);
    object->unmarshall(archive);
    // Must follow unmarshall, which reads the Id that the row is stored under.
    archive.store(object->Id, object->typeName());
    objects.push_back(object);
}

void TQServerApi::handlePollResponse(const boost::shared_ptr<DomNode>& data)
{
    std::vector<RevisionStore> revisions;
    bool found = false;
    TQInt64 value;
    // childText sets found on both outcomes, so the flag and the value can be used again for the
    // second kind. A kind missing from the reply is left out of the list and not reported as
    // revision 0.
    value.setFromString(childText(data, L"ContactsRevision", &found));
    if (found)
        revisions.push_back(RevisionStore(L"Contacts", value, false));
    value.setFromString(childText(data, L"MessagesRevision", &found));
    if (found)
        revisions.push_back(RevisionStore(L"Messages", value, false));
    // Called even when the list is empty, as it also carries the interval; a missing or unreadable
    // interval arrives as 0.
    PollManager::getInstance()->handlePoll(revisions, parseInterval(childText(data, L"Interval")));
}

} // namespace tesvara
