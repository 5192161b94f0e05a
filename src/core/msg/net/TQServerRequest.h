#pragma once

#include "core/utils/HttpRequest.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace tesvara {

class DomNode;

// One exchange with the messaging service: an HTTP POST of a signed XML
// envelope to /v1.0/<Type>/<Method>/ and the parsed reply. Built and posted
// on the program's thread; the reply is parsed once, on whichever thread
// handles it (the server worker for List replies).
//
// Developer settings, domain "TQServerRequest": "Server" (the host, with an
// optional port, of every URL; no built-in value: without it the service is
// off and nothing is sent), "Logging" and "LogPolling" (envelopes and
// replies at Debug level, the secrets in them hidden), "Gzip" (compressed
// bodies) and "GzipOutput" (copies of the last plain and compressed body in
// the data folder).
class TQServerRequest {
public:
    // What send did: posted the request; built it but left it unsent (a
    // signed request without keys, a Contacts/Edit request, a second send);
    // failed to create or post it, which the caller reports as a lost
    // connection; or found no service configured.
    enum SendResult { Posted, NotSent, Failed, NoService };

    // Whether the setting "Server" names a host.
    static bool isServiceConfigured();
    // Told, on the program's thread, how a posted request ended: answered
    // (true), or failed with the words of the failure.
    typedef boost::function<void(bool answered, const std::wstring& failure)> Completion;

    TQServerRequest(const std::wstring& type, const std::wstring& method);
    ~TQServerRequest();
    TQServerRequest(const TQServerRequest&) = delete;
    TQServerRequest& operator=(const TQServerRequest&) = delete;

    const std::wstring& type() const { return type_; }
    const std::wstring& method() const { return method_; }
    // The login attempt an Auth request was sent for.
    uint64_t loginAttempt() const { return loginAttempt_; }
    void setLoginAttempt(uint64_t attempt) { loginAttempt_ = attempt; }

    // Not owned; attached before send.
    void setListener(HttpRequest::Listener* listener) { listener_ = listener; }
    HttpRequest::Listener* listener() const { return listener_; }
    // Called once when the reply has been handled; none by default.
    void setCompletion(const Completion& completion) { completion_ = completion; }
    // Calls the completion, at most once.
    void complete(bool answered, const std::wstring& failure);
    HttpRequest* httpRequest() const { return httpRequest_; }

    // Builds the envelope around the Data content and posts it. Once only,
    // on the program's thread.
    SendResult send(const std::wstring& data);
    // The envelope; takes the next correlation id.
    std::wstring queryXml(const std::wstring& data);
    // https://<Server>/v1.0/<Type>/<Method>/; empty without a server.
    std::wstring url() const;

    // False only for Auth/Challenge and Auth/Authenticate.
    bool needsSignature() const;
    // Adds "Session" and "Signature" (the HMAC of the body under the secret
    // key) when the request needs them; false when it does and a key is
    // missing.
    bool sign(HttpRequest* httpRequest, const std::string& body);
    bool isEditMethod() const { return method_ == L"Edit"; }
    // "LogPolling" for Object/Poll, else "Logging".
    bool loggingEnabled() const;

    // Parses the reply once: the root's Errors element, or, without one, its
    // Data element. Both stay empty for an unfinished request, a status other
    // than 200, or a body that is not an XML document.
    void parseResult();
    boost::shared_ptr<DomNode> dataNode();
    boost::shared_ptr<DomNode> errorsNode();
    // Body bytes of the reply so far; 0 before the request exists.
    uint32_t bytesReceived();

    // Replaces the body by its gzip form.
    static void dumpGzipBody(std::string& body);
    // The process's next correlation id (the first is 1000), in decimal.
    static std::wstring nextCorrelationId();
    // Whole seconds since 1970, in decimal.
    static std::wstring currentTimestamp();
    // The text with the contents of Response, Session and Secret elements
    // replaced by "(hidden)", for log lines.
    static std::string loggableText(const std::string& text);

private:
    std::wstring type_;
    std::wstring method_;
    uint64_t loginAttempt_ = 0;
    HttpRequest* httpRequest_ = nullptr;
    HttpRequest::Listener* listener_ = nullptr;
    Completion completion_;
    boost::shared_ptr<DomNode> dataNode_;
    boost::shared_ptr<DomNode> errorsNode_;
    bool parsed_ = false;
};

} // namespace tesvara
