/*
 * Answers a client's requests over loopback https from accounts, sessions and objects kept in
 * memory. The server's handler runs handle(), which lets reply() check and record the request,
 * apply a pending fault or verify the signature, and take the content from answer(); the finished
 * response may then wait until held replies are released. Tests change and read the same state
 * from their own thread, so mutex_ guards it, and the private helpers that reply() calls expect it
 * to be locked already. A test calls configure() before the client's first request.
 */
#include "support/FakeMessagingService.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/net/NetSession.h"
#include "support/TestClock.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdio>
#include <fstream>

namespace tesvara::test {

namespace {

// Writes two lowercase digits per byte, high half first, so 0x0a becomes "0a". Digests and
// signatures are compared as this text, which makes an uppercase one a mismatch.
std::string hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string sha256(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    return hex(digest, size);
}

// The key is the secret's text as it stands, not decoded from hex; the result is 64 hex digits.
std::string hmac(const std::string& key, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &size);
    return hex(digest, size);
}

// Goes over the input once and appends to a new string, so the ampersand of an entity it has just
// written is not escaped again: "<" becomes "&lt;", never "&amp;lt;".
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#039;"; break;
        default: out += c;
        }
    }
    return out;
}

// Only the text is escaped, so markup passed as text would arrive as characters; nested elements
// are joined by concatenation instead.
std::string element(const std::string& name, const std::string& text)
{
    return "<" + name + ">" + escape(text) + "</" + name + ">";
}

// False for empty text, so an envelope field that is missing fails the check just as a malformed
// one does.
bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Passes a null node through, so lookups can be chained without checking each step.
boost::shared_ptr<DomNode> child(const boost::shared_ptr<DomNode>& node, const char* name)
{
    return node ? node->firstChildByTag(fromUtf8(name)) : boost::shared_ptr<DomNode>();
}

// A missing child and an empty one both give an empty string.
std::string childText(const boost::shared_ptr<DomNode>& node, const char* name)
{
    const boost::shared_ptr<DomNode> found = child(node, name);
    return found ? toUtf8(found->text()) : std::string();
}

// Delete and Read in answer() find an object by searching its stored text for the exact form
// "<Id>70001</Id>", so the Id element must keep this shape. An empty email leaves out the Route
// element.
std::string contactElement(uint64_t id, uint64_t revision, const std::string& nickname, const std::string& email)
{
    return "<Contact>" + element("Id", std::to_string(id)) + element("Revision", std::to_string(revision)) +
           element("Nickname", nickname) + (email.empty() ? "" : element("Route", "Email:" + email)) + "</Contact>";
}

// Changes ASCII letters only and leaves the bytes of other UTF-8 characters alone. Names pass
// through here both when an account is added and at login, so "Ann" and "ann" are one account.
std::string lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

FakeMessagingService::FakeMessagingService()
    : server_(std::unique_ptr<httplib::Server>(new httplib::SSLServer(identity_.cert, identity_.key)))
{
    // The two captured path parts become the request's type and method, and the final slash is
    // required. The route is registered before the server starts, so the first request already
    // finds its handler.
    server_.server().Post(R"(/v1\.0/([^/]+)/([^/]+)/)",
                          [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    server_.start();
}

FakeMessagingService::~FakeMessagingService()
{
    // A handler waiting in handle() would not return while replies are held, so they are released
    // before the server is stopped. The stop is explicit because server_ is declared before mutex_
    // and the maps, which are therefore destroyed first.
    releaseReplies();
    server_.stop();
    shim::NetSession::setCaFileForTesting(std::string());
}

// extraKeys goes inside the TQServerRequest element and otherDomains beside it; both are written
// unescaped, so they must be well-formed XML.
void FakeMessagingService::configure(ManualThreadQueue& queue, const std::string& extraKeys,
                                     const std::string& otherDomains)
{
    const std::string pem = dir_.file("service.pem");
    FILE* file = std::fopen(pem.c_str(), "w");
    PEM_write_X509(file, identity_.cert);
    std::fclose(file);
    shim::NetSession::setCaFileForTesting(pem);

    const std::string server = "127.0.0.1:" + std::to_string(port());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // fetchConfigFile() is given its name.
    std::ofstream(dir_.file("config.xml")) << "<Tesvara><TQServerRequest><Server>" << server << "</Server>"
                                           << extraKeys << "</TQServerRequest>" << otherDomains << "</Tesvara>";
    ConfigManager* config = ConfigManager::getInstance();
    config->fetchConfigFile(fromUtf8(dir_.file("config.xml")));
    // Runs the queue until the new value can be read. Comparing with this service's own address
    // and port keeps a Server value left by an earlier service on another port from ending the
    // wait too soon.
    runQueueUntil(queue, [&] { return config->get(L"TQServerRequest", L"Server", L"") == fromUtf8(server); });
}

// The first account gets id 501. Adding a name again, in whatever case, replaces its id and
// password digest, while sessions of the old id stay open.
uint64_t FakeMessagingService::addAccount(const std::string& userName, const std::string& password)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t id = ++nextUserId_;
    accounts_[lower(userName)] = std::make_pair(id, sha256(password));
    return id;
}

void FakeMessagingService::openSession(uint64_t userId, const std::string& sessionKey, const std::string& secretKey)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_[sessionKey] = Session{userId, secretKey};
}

// The caller must hold mutex_, which is not recursive. A missing counter starts at 0, so the first
// change gets revision 1; each user and kind counts separately.
uint64_t FakeMessagingService::nextRevision(uint64_t userId, const std::string& kind)
{
    return ++users_[userId].revisions[kind];
}

// Each contact takes its own revision: three contacts for a new user get 1, 2 and 3, and a List
// since revision 2 returns only the third. The nickname holds "<", ">" and "&" so that a client's
// unescaping is exercised.
void FakeMessagingService::addContacts(uint64_t userId, size_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t id = ++nextObjectId_;
        const uint64_t revision = nextRevision(userId, "Contacts");
        users_[userId].objects["Contacts"].emplace_back(
            revision, contactElement(id, revision, "Friend <" + std::to_string(i) + "> & co",
                                     "friend" + std::to_string(i) + "@example.com"));
    }
}

void FakeMessagingService::addObject(uint64_t userId, const std::string& kind, const std::string& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t revision = nextRevision(userId, kind);
    users_[userId].objects[kind].emplace_back(revision, text);
}

// Takes no lock, because addObject() does and a second lock on the same thread would deadlock. The
// Revision inside the element is fixed text; List filters by the one addObject() assigns.
void FakeMessagingService::addUnknownObject(uint64_t userId)
{
    addObject(userId, "Contacts", "<Gadget><Id>1</Id><Revision>1</Revision></Gadget>");
}

// Replaces a fault still pending, and a count of 0 turns faults off. ListWithoutRevision is
// counted down by List answers alone, the others by any request with a readable envelope.
void FakeMessagingService::setFault(Fault fault, size_t count, const std::string& errorCode,
                                    const std::string& errorString)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    faultCount_ = count;
    faultCode_ = errorCode;
    faultString_ = errorString;
}

void FakeMessagingService::setPollInterval(const std::string& interval)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pollInterval_ = interval;
}

void FakeMessagingService::holdReplies(const std::string& kind)
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
    heldKind_ = kind;
}

void FakeMessagingService::releaseReplies()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    // A waiting handler needs the mutex to check its condition again, so it is unlocked before the
    // wake-up.
    released_.notify_all();
}

std::vector<FakeMessagingService::Request> FakeMessagingService::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeMessagingService::problems() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return problems_;
}

// Uses find() rather than operator[], so asking adds no entry; an unknown user or kind gives 0,
// the value before any change.
uint64_t FakeMessagingService::revision(uint64_t userId, const std::string& kind) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto user = users_.find(userId);
    if (user == users_.end())
        return 0;
    const auto found = user->second.revisions.find(kind);
    return found == user->second.revisions.end() ? 0 : found->second;
}

std::set<std::string> FakeMessagingService::emailContacts(uint64_t userId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto user = users_.find(userId);
    return user == users_.end() ? std::set<std::string>() : user->second.emailContacts;
}

std::string FakeMessagingService::lastChallenge() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastChallenge_;
}

void FakeMessagingService::problem(const std::string& text)
{
    problems_.push_back(text);
}

// reply() finishes and unlocks before the wait begins, so a held request is already in requests()
// and its changes are made. The wait gives up the mutex while it sleeps, so the test can still
// call the other methods. With "Contacts/List" held, an "Object/Poll" goes straight through.
void FakeMessagingService::handle(const httplib::Request& req, httplib::Response& res)
{
    reply(req, res);
    const std::string kind = std::string(req.matches[1]) + "/" + std::string(req.matches[2]);
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [&] { return !held_ || (!heldKind_.empty() && heldKind_ != kind); });
}

// Keeps mutex_ locked throughout, so requests are checked and answered one at a time. A failed
// envelope check only adds to problems() and the request goes on; without a Request root it ends
// with status 400 and uses up no fault.
void FakeMessagingService::reply(const httplib::Request& req, httplib::Response& res)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Request request;
    request.type = req.matches[1];
    request.method = req.matches[2];
    // httplib has already inflated a gzip body; a broken one (bad header,
    // data or trailer) never reaches this handler.
    request.envelope = req.body;
    request.gzip = req.get_header_value("Content-Encoding") == "gzip";
    request.signedWithSession = req.has_header("Session") || req.has_header("Signature");
    const std::string where = request.type + "/" + request.method + ": ";

    if (req.get_header_value("Content-Type") != "application/x-www-form-urlencoded")
        problem(where + "Content-Type " + req.get_header_value("Content-Type"));
    if (request.method == "Edit")
        problem(where + "an Edit request arrived");

    const boost::shared_ptr<DomDocument> document =
        CXmlDomDocument::parse(std::vector<char>(req.body.begin(), req.body.end()));
    const boost::shared_ptr<DomNode> root = document ? document->documentElement() : boost::shared_ptr<DomNode>();
    if (!root || toUtf8(root->tagName()) != "Request") {
        problem(where + "no Request envelope");
        requests_.push_back(request);
        res.status = 400;
        return;
    }
    // Set before the request is stored, since push_back() keeps a copy. Storing it ahead of the
    // fault step means that requests answered with a fault are recorded too.
    request.correlationId = childText(root, "CorrelationId");
    requests_.push_back(request);
    if (childText(root, "Version") != "1.0.0")
        problem(where + "Version " + childText(root, "Version"));
    if (childText(root, "Type") != request.type || childText(root, "Method") != request.method)
        problem(where + "envelope names " + childText(root, "Type") + "/" + childText(root, "Method"));
    if (!allDigits(request.correlationId) || !allDigits(childText(root, "Timestamp")))
        problem(where + "CorrelationId or Timestamp not a number");

    // Faults are applied before the session and signature checks, so such a request changes no
    // accounts, sessions or objects. ListWithoutRevision is left to answer(); otherwise a Poll
    // arriving first would use it up.
    if (faultCount_ > 0 && fault_ != Fault::ListWithoutRevision) {
        --faultCount_;
        switch (fault_) {
        case Fault::Status500:
            res.status = 500;
            res.set_content("<Response><Data/></Response>", "text/xml");
            return;
        case Fault::Drop:
            // Promises a body and closes the connection without it.
            res.set_content_provider(
                1000, "text/xml", [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        case Fault::NotXml:
            res.set_content("<html><body>Service unavailable", "text/html");
            return;
        case Fault::Errors: {
            std::string errors = "<Errors>";
            if (!faultCode_.empty())
                errors += element("ErrorCode", faultCode_);
            errors += element("ErrorString", faultString_) + "</Errors>";
            res.set_content("<?xml version=\"1.0\"?>\n<Response>" + element("CorrelationId", request.correlationId) +
                                errors + "</Response>\n",
                            "text/xml");
            return;
        }
        default:
            break;
        }
    }

    // 0 means that no session was accepted, so a session opened for user id 0 would be answered as
    // expired.
    uint64_t userId = 0;
    const bool unsignedKind = request.type == "Auth" && (request.method == "Challenge" || request.method == "Authenticate");
    if (unsignedKind) {
        if (request.signedWithSession)
            problem(where + "signing headers on an unsigned request");
    } else {
        const auto session = sessions_.find(req.get_header_value("Session"));
        if (session == sessions_.end()) {
            problem(where + "unknown session");
        } else if (hmac(session->second.secret, req.body) != req.get_header_value("Signature")) {
            problem(where + "wrong signature");
        } else {
            userId = session->second.userId;
        }
    }

    std::string errorCode;
    // answer() signals failure by filling errorCode, and its result is then plain text that
    // element() escapes. Otherwise the result is finished XML and goes into Data as it is.
    const std::string data = userId || unsignedKind ? answer(request, userId, req.body, errorCode) : std::string();
    std::string reply = "<?xml version=\"1.0\"?>\n<Response>\n\t" + element("CorrelationId", request.correlationId) + "\n";
    // An unknown session and a wrong signature get the same reply; only problems() tells them
    // apart.
    if (!userId && !unsignedKind)
        reply += "\t<Errors>" + element("ErrorCode", "5") + element("ErrorString", "Session Expired") + "</Errors>\n";
    else if (!errorCode.empty())
        reply += "\t<Errors>" + element("ErrorCode", errorCode) + element("ErrorString", data) + "</Errors>\n";
    else
        reply += "\t<Data>" + data + "</Data>\n";
    res.set_content(reply + "</Response>\n", "text/xml");
}

// Runs under the lock taken in reply(), which has already parsed this body and found its root, so
// the document is used here without a null check.
std::string FakeMessagingService::answer(const Request& request, uint64_t userId, const std::string& body,
                                         std::string& errorCode)
{
    const boost::shared_ptr<DomDocument> document = CXmlDomDocument::parse(std::vector<char>(body.begin(), body.end()));
    const boost::shared_ptr<DomNode> data = child(document->documentElement(), "Data");
    const boost::shared_ptr<DomNode> objects = child(data, "DsObjects");
    const std::string& type = request.type;
    const std::string& method = request.method;

    if (type == "Auth") {
        if (method == "Challenge") {
            // One counter, starting at 1, numbers challenges, sessions and secrets: a first login
            // on a new service gets "challenge2", "session3" and "secret4".
            lastChallenge_ = "challenge" + std::to_string(++nextSecret_);
            challenges_.insert(lastChallenge_);
            return element("Challenge", lastChallenge_);
        }
        if (method == "Authenticate") {
            const std::string user = lower(childText(data, "Username"));
            const std::string challenge = childText(data, "Challenge");
            const auto account = accounts_.find(user);
            // The challenge is erased before the password is looked at, so a failed login uses it
            // up as well and the next try needs a new one.
            const bool fresh = challenges_.erase(challenge) == 1;
            // The test for a missing account must come before its digest is read. The expected
            // Response for "Ann" is the digest of "ann:", the password's digest, ":" and the
            // challenge.
            if (!fresh || account == accounts_.end() ||
                childText(data, "Response") != sha256(user + ":" + account->second.second + ":" + challenge)) {
                errorCode = "1";
                return "Login Failed";
            }
            const std::string session = "session" + std::to_string(++nextSecret_);
            const std::string secret = "secret" + std::to_string(++nextSecret_);
            sessions_[session] = Session{account->second.first, secret};
            return element("UserId", std::to_string(account->second.first)) + element("Session", session) +
                   element("Secret", secret) + element("ServerSchema", "7");
        }
        // Opens no new session: it returns the user's first one in key order, which need not be
        // the one that signed the request.
        if (method == "Reauthenticate") {
            for (const auto& session : sessions_)
                if (session.second.userId == userId)
                    return element("Session", session.first) + element("ServerSchema", "7");
        }
        if (method == "Logout") {
            // Closes all the user's sessions, not just the one used. erase() returns the next
            // iterator, so the loop never steps from an erased entry.
            for (auto session = sessions_.begin(); session != sessions_.end();)
                session = session->second.userId == userId ? sessions_.erase(session) : std::next(session);
            return std::string();
        }
    }
    // Creates the user's record on first use. The reference stays valid while nextRevision() looks
    // the user up again, since a std::map does not move its entries.
    UserData& user = users_[userId];
    if (type == "Object" && method == "Poll")
        return element("ContactsRevision", std::to_string(user.revisions["Contacts"])) +
               element("MessagesRevision", std::to_string(user.revisions["Messages"])) +
               (pollInterval_.empty() ? std::string() : element("Interval", pollInterval_));
    if (type != "Contacts" && type != "Messages") {
        errorCode = "2";
        return "Unknown request " + type + "/" + method;
    }
    if (method == "List") {
        // A missing Revision is read as 0 and so returns every object. The reply carries the
        // kind's current revision, and a List sent with that number returns nothing until
        // something is added.
        const uint64_t since = std::strtoull(childText(objects, "Revision").c_str(), nullptr, 10);
        std::string out = "<DsObjects>";
        for (const auto& object : user.objects[type])
            if (object.first > since)
                out += object.second;
        out += "</DsObjects>";
        if (faultCount_ > 0 && fault_ == Fault::ListWithoutRevision) {
            --faultCount_;
            return out;
        }
        return out + element("Revision", std::to_string(user.revisions[type]));
    }
    const std::vector<boost::shared_ptr<DomNode>> items =
        objects ? objects->children() : std::vector<boost::shared_ptr<DomNode>>();
    if (method == "Delete" || method == "Read") {
        std::set<std::string> ids;
        // The tags are part of the search text, so id 7000 does not match an object with id 70001.
        for (const boost::shared_ptr<DomNode>& item : items)
            ids.insert("<Id>" + toUtf8(item->text()) + "</Id>");
        std::string out;
        auto& held = user.objects[type];
        for (auto object = held.begin(); object != held.end();) {
            bool named = false;
            for (const std::string& id : ids)
                named = named || object->second.find(id) != std::string::npos;
            if (named && method == "Read")
                out += object->second;
            object = named && method == "Delete" ? held.erase(object) : std::next(object);
        }
        // The revision rises once per request, however many objects were removed, even none.
        if (method == "Delete")
            nextRevision(userId, type);
        return method == "Read" ? "<DsObjects>" + out + "</DsObjects>" : std::string();
    }
    // Only the revision rises; no object is changed, so a following List shows a higher number but
    // no new element.
    if (method == "Flag") {
        nextRevision(userId, type);
        return std::string();
    }
    if (method == "Add" && type == "Contacts") {
        for (const boost::shared_ptr<DomNode>& item : items) {
            const uint64_t revision = nextRevision(userId, "Contacts");
            // Only the nickname is taken from the request; the empty email means that the contact
            // has no Route.
            user.objects["Contacts"].emplace_back(revision,
                                                  contactElement(++nextObjectId_, revision, childText(item, "Nickname"), ""));
        }
        return std::string();
    }
    if (method == "Send" && type == "Messages") {
        for (const boost::shared_ptr<DomNode>& item : items) {
            for (const boost::shared_ptr<DomNode>& field : item->children()) {
                const std::string text = toUtf8(field->text());
                if (toUtf8(field->tagName()) != "Route" || text.compare(0, 6, "Email:") != 0)
                    continue;
                const std::string address = text.substr(6);
                // insert() reports whether the address is new, so repeated sends make one contact
                // for it. Only contacts made here are known: an address from addContacts() still
                // gets a second one. A message to two new addresses raises Contacts by two and
                // Messages by one.
                if (!user.emailContacts.insert(address).second)
                    continue;
                const uint64_t revision = nextRevision(userId, "Contacts");
                user.objects["Contacts"].emplace_back(revision,
                                                      contactElement(++nextObjectId_, revision, address, address));
            }
            const uint64_t revision = nextRevision(userId, "Messages");
            user.objects["Messages"].emplace_back(
                revision, "<Message>" + element("Id", std::to_string(++nextObjectId_)) +
                              element("Revision", std::to_string(revision)) +
                              element("Body", childText(item, "Body")) + "</Message>");
        }
        return std::string();
    }
    // Reached by a known kind with a method it does not support, such as Messages/Add or
    // Contacts/Send.
    errorCode = "2";
    return "Unknown request " + type + "/" + method;
}

} // namespace tesvara::test
