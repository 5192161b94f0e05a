#pragma once

#include "core/utils/PlatformServices.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara {

class DomDocument;

// One asynchronous HTTP request ("GET", "POST" or "PUT"), made, started, read
// and released on the program's thread; its listener is called there too.
//
// Calling order: create, setListener, any number of addHeader, exactly one
// of start, post and postText, then the listener's calls, and finally
// release (usually from stateChanged once the state is Complete).
class HttpRequest {
public:
    enum State { Created = 0, HeadersReceived = 1, Receiving = 2, Complete = 3 };

    class Listener {
    public:
        virtual ~Listener() {}
        // More body bytes arrived (at most 16,384 per call).
        virtual void progress(HttpRequest* request) { (void)request; }
        // The state was just set; it may be the same state again.
        virtual void stateChanged(HttpRequest* request) = 0;
    };

    // A new request, not started; null when the URL cannot be requested.
    // "file://" URLs are read from the local disk only when allowLocalFile
    // is set, which only callers reading installed or local documents do; a
    // URL taken from a document fetched over the network must never be read
    // locally.
    static HttpRequest* create(const std::wstring& method, const std::wstring& url,
                               bool allowLocalFile = false);

    // Why a request that did not succeed failed, in words: a failed request
    // ends as "not found" whatever the server said, so the caller passes the
    // status it saw with the headers (0 when none came), and the request's
    // failureReason, which tells how no answer came where that is known.
    static std::wstring failureCause(int32_t answeredStatus, const std::wstring& reason = std::wstring())
    {
        if (answeredStatus != 0 && answeredStatus != 200)
            return httpStatusCause(answeredStatus);
        for (const wchar_t* known : {L"refused", L"unreachable", L"timed out", L"cut off"})
            if (reason == known)
                return L"no answer from the server (" + reason + L")";
        return L"no answer from the server (refused, unreachable, timed out or cut off)";
    }

    // Detaches the listener, cancels, and deletes the request later on the
    // program's thread; the caller must not use it afterwards.
    virtual void release() = 0;
    // Adds "name: value" to the extra request headers; false when the header
    // cannot be added (a name or value holding a line break is refused).
    virtual bool addHeader(const std::wstring& name, const std::wstring& value) = 0;
    // Sends the bytes as the body and starts.
    virtual bool post(const char* data, size_t size) = 0;
    // Sends the UTF-8 form of the text as the body and starts.
    virtual bool postText(const std::wstring& text) = 0;
    // False when the transfer cannot begin; the caller then releases it.
    virtual bool start() = 0;
    // Detaches the listener and aborts the transfer.
    virtual void cancel() = 0;
    // Body bytes transferred so far.
    virtual uint32_t bytesReceived() = 0;
    // The response's Content-Length; -1 when none was given.
    virtual int32_t contentLength() = 0;
    virtual int state() = 0;
    // Null detaches.
    virtual void setListener(Listener* listener) = 0;
    // Always true. 0 before a response, the HTTP status of the response, 200
    // for a completely read local file, 404 after a failed transfer.
    virtual bool statusCode(int32_t& code) = 0;
    virtual bool responseHeaders(std::wstring& headers) = 0;
    // One header's value; false when absent.
    virtual bool responseHeader(const std::wstring& name, std::wstring& value) = 0;
    virtual bool responseText(std::wstring& text) = 0;
    virtual std::vector<char>& responseBody() = 0;
    virtual bool copyResponseBody(std::vector<char>& body) = 0;
    virtual const std::vector<char>& responseBody() const = 0;
    virtual bool wasRedirected() = 0;
    virtual bool url(std::wstring& url) = 0;
    // The last redirect target when redirected, else the requested URL.
    virtual bool finalUrl(std::wstring& url) = 0;
    // The body parsed (as HTML when html is set, else as XML) and kept: once
    // a document is kept, every call returns it whatever the flag. Empty when
    // the body does not parse; the next call then parses again.
    virtual boost::shared_ptr<DomDocument> responseDocument(bool html) = 0;

    // Every request is a document's unless said otherwise: the whole of it,
    // redirects included, fails as "timed out" past this many seconds, so a
    // server that trickles cannot hold it for ever.
    static constexpr double kDocumentDeadlineSeconds = 60;
    // Another deadline, set before the request starts; 0 for none, for
    // streams the user watches and downloads the user waits for (they keep
    // only the rule that cuts a transfer moving under a byte a second).
    virtual void setDeadline(double seconds) = 0;
    // Before the request starts: a redirect to another scheme or host ends
    // it as failed, unfollowed (for requests that carry credentials).
    virtual void refuseRedirectsElsewhere() = 0;
    // Why the request failed, in words ("refused", "unreachable", "timed
    // out", "cut off" where no answer came; "redirected from https to plain
    // http", ...); empty when it did not fail or no reason is known.
    virtual std::wstring failureReason() = 0;

protected:
    virtual ~HttpRequest() {}
};

} // namespace tesvara
