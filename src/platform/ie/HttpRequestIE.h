#pragma once

#include "core/utils/HttpRequest.h"
#include "platform/shim/net/BindStatusCallback.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tesvara {

namespace shim {
class Binding;
class UrlMoniker;
} // namespace shim

class CBindStatusCallback;

// HttpRequest over an asynchronous URL binding. Everything runs on the
// program's thread: the binding's callbacks arrive there, so nothing locks;
// only the state may be read from elsewhere.
//
// States: 0 created, then for HTTP 1 when the final response's headers
// arrive (redirects are never reported as a response), 2 at each data
// notification (followed by one progress per chunk read), and 3 at the end.
// Any status but 200 is reported as state 1 with that status, then the
// transfer is aborted and ends as state 3 with status 404.
class HttpRequestIE : public HttpRequest {
public:
    // At most this much is reserved from a Content-Length before any byte
    // has arrived.
    static constexpr size_t kMaxReserveBytes = 8u << 20;

    // Null when the URL cannot be fetched (see HttpRequest::create).
    static HttpRequestIE* create(const std::wstring& method, const std::wstring& url, bool allowLocalFile);

    // The value of the first header line that starts with the name, ignoring
    // case, up to the line's end, without the blanks around it.
    static bool findHeaderValue(const std::wstring& headers, const std::wstring& name, std::wstring& value);
    // A Content-Length value: decimal digits only, within 31 bits; -1 for
    // anything else.
    static int32_t parseContentLength(const std::wstring& text);

    void release() override;
    bool addHeader(const std::wstring& name, const std::wstring& value) override;
    bool post(const char* data, size_t size) override;
    bool postText(const std::wstring& text) override;
    bool start() override;
    void cancel() override;
    uint32_t bytesReceived() override;
    int32_t contentLength() override;
    int state() override;
    void setListener(Listener* listener) override;
    bool statusCode(int32_t& code) override;
    bool responseHeaders(std::wstring& headers) override;
    bool responseHeader(const std::wstring& name, std::wstring& value) override;
    bool responseText(std::wstring& text) override;
    std::vector<char>& responseBody() override;
    bool copyResponseBody(std::vector<char>& body) override;
    const std::vector<char>& responseBody() const override;
    bool wasRedirected() override;
    bool url(std::wstring& url) override;
    bool finalUrl(std::wstring& url) override;
    boost::shared_ptr<DomDocument> responseDocument(bool html) override;
    void setDeadline(double seconds) override;
    void refuseRedirectsElsewhere() override;
    std::wstring failureReason() override;

    ~HttpRequestIE() override;

private:
    friend class CBindStatusCallback;

    HttpRequestIE(const std::wstring& method, const std::wstring& url,
                  const boost::shared_ptr<shim::UrlMoniker>& moniker);
    void setState(int state);

    boost::shared_ptr<shim::UrlMoniker> moniker_;
    boost::shared_ptr<shim::Binding> binding_;
    boost::shared_ptr<CBindStatusCallback> callback_;
    std::vector<char> body_;
    std::wstring headers_;
    uint64_t transferred_ = 0;
    uint64_t bytesRead_ = 0;
    int32_t contentLength_ = -1;
    int32_t status_ = 0;
    std::vector<char> postBody_;
    std::atomic<int> state_{Created};
    Listener* listener_ = nullptr;
    const std::wstring method_;
    const std::wstring url_;
    std::wstring redirectUrl_;
    bool started_ = false;
    bool redirected_ = false;
    bool failed_ = false;
    std::wstring failureReason_;
    double deadlineSeconds_ = kDocumentDeadlineSeconds;
    bool refuseRedirectsElsewhere_ = false;
    boost::shared_ptr<DomDocument> document_;
    const bool isFile_;
    std::wstring extraHeaders_;
};

// The binding's callbacks for one request. It may outlive the request: once
// the request is released it is detached and answers without effect.
class CBindStatusCallback : public shim::BindStatusCallback {
public:
    explicit CBindStatusCallback(HttpRequestIE* request) : request_(request) {}
    void detach() { request_ = nullptr; }
    bool attached() const { return request_ != nullptr; }

    void onStartBinding(const boost::shared_ptr<shim::Binding>& binding) override;
    bool getBindInfo(shim::BindInfo& info) override;
    std::string beginningTransaction() override;
    shim::BindReply onResponse(int statusCode, const std::string& headers) override;
    shim::BindReply onProgress(uint64_t progress, uint64_t maximum, shim::BindStatus status,
                               const std::string& text) override;
    shim::BindReply onDataAvailable(unsigned flags, shim::DataStream& stream) override;
    void onStopBinding(bool failed, const std::string& reason) override;

private:
    HttpRequestIE* request_;
};

} // namespace tesvara
