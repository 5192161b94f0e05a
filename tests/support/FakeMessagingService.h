#pragma once

// The messaging service on loopback https, for tests and benchmarks:
//   ManualThreadQueue queue;
//   test::FakeMessagingService service;
//   service.configure(queue);                 // the client now talks to it
//   const uint64_t user = service.addAccount("ann", "pw");
//   service.addContacts(user, 1000);          // objects a List will return
//   ... client requests ...
//   EXPECT_EQ(service.problems(), std::vector<std::string>());
//
// It keeps accounts (password digests only), single-use challenges,
// sessions, per-user revisions and objects. It checks every envelope (path,
// Version, Type, Method, CorrelationId, Timestamp), that Challenge and
// Authenticate come unsigned and every other request carries a known
// session and the HMAC of its plain body, and the gzip form of compressed
// bodies; what fails a check is answered with an error and listed in
// problems(). Texts in replies are escaped once; LocalId is never sent.

#include "support/LoopbackServer.h"
#include "support/SelfSignedCertificate.h"
#include "support/TempDir.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tesvara {
class ManualThreadQueue;
}

namespace tesvara::test {

class FakeMessagingService {
public:
    // How the next requests are answered instead of the usual reply.
    enum class Fault { None, Status500, Drop, NotXml, Errors, ListWithoutRevision };

    struct Request {
        std::string type;
        std::string method;
        std::string envelope; // the plain body
        bool gzip = false;
        bool signedWithSession = false; // a Session or Signature header came
        std::string correlationId;
    };

    FakeMessagingService();
    ~FakeMessagingService();
    FakeMessagingService(const FakeMessagingService&) = delete;
    FakeMessagingService& operator=(const FakeMessagingService&) = delete;

    // Trusts the service's certificate and names it as "Server" in the
    // developer configuration (read from a file, as at start-up), with the
    // extra "TQServerRequest" keys and other domains given as XML elements.
    void configure(ManualThreadQueue& queue, const std::string& extraKeys = std::string(),
                   const std::string& otherDomains = std::string());

    // A user and the digest of the password; returns the user id.
    uint64_t addAccount(const std::string& userName, const std::string& password);
    // A session as a successful login would open it.
    void openSession(uint64_t userId, const std::string& sessionKey, const std::string& secretKey);
    // Objects a List of the kind will return, each a new revision.
    void addContacts(uint64_t userId, size_t count);
    // One object element, already escaped.
    void addObject(uint64_t userId, const std::string& kind, const std::string& element);
    // An element of no known type among the contacts.
    void addUnknownObject(uint64_t userId);

    // The next `count` requests get the fault (Errors with the code and text
    // when given; code "" leaves ErrorCode out).
    void setFault(Fault fault, size_t count = 1, const std::string& errorCode = "5",
                  const std::string& errorString = "Service says no");
    // The Interval text of Poll replies ("30" at first; "" leaves it out).
    void setPollInterval(const std::string& interval);
    // While replies are held, each request (of the "Type/Method" kind given,
    // or any) is taken and recorded as usual, and its reply waits, unsent,
    // until they are released: a test can act while a reply is under way
    // without guessing how long it takes.
    void holdReplies(const std::string& kind = std::string());
    void releaseReplies();

    std::vector<Request> requests() const;
    std::vector<std::string> problems() const;
    // The current revision of the user's kind.
    uint64_t revision(uint64_t userId, const std::string& kind) const;
    // The contacts that Send made for "Email:" recipients, by address.
    std::set<std::string> emailContacts(uint64_t userId) const;
    // The last challenge handed out.
    std::string lastChallenge() const;

    int port() const { return server_.port(); }

private:
    struct Session {
        uint64_t userId;
        std::string secret;
    };
    struct UserData {
        std::map<std::string, uint64_t> revisions;
        // kind -> (revision, element) in the order added.
        std::map<std::string, std::vector<std::pair<uint64_t, std::string>>> objects;
        std::set<std::string> emailContacts;
    };

    void handle(const httplib::Request& req, httplib::Response& res);
    void reply(const httplib::Request& req, httplib::Response& res);
    std::string answer(const Request& request, uint64_t userId, const std::string& data, std::string& errorCode);
    void problem(const std::string& text);
    uint64_t nextRevision(uint64_t userId, const std::string& kind);

    SelfSignedCertificate identity_;
    TempDir dir_;
    LoopbackServer server_;

    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::string> problems_;
    std::map<std::string, std::pair<uint64_t, std::string>> accounts_; // name -> (id, digest)
    std::set<std::string> challenges_;
    std::string lastChallenge_;
    std::map<std::string, Session> sessions_;
    std::map<uint64_t, UserData> users_;
    uint64_t nextUserId_ = 500;
    uint64_t nextObjectId_ = 70000;
    uint64_t nextSecret_ = 1;
    Fault fault_ = Fault::None;
    size_t faultCount_ = 0;
    std::string faultCode_;
    std::string faultString_;
    std::condition_variable released_;
    bool held_ = false;
    std::string heldKind_;
    std::string pollInterval_ = "30";
};

} // namespace tesvara::test
