/*
 * Runs one GET, POST or PUT over an asynchronous URL binding and gathers the status, headers and
 * body for a listener. HttpRequestIE holds the request and its results; start() binds the moniker
 * to a CBindStatusCallback, which writes what the binding reports straight into the request's
 * private fields. A normal transfer passes through getBindInfo, onResponse, onDataAvailable and
 * onStopBinding, with setState telling the listener at the steps it can act on. The listener may
 * release the request from inside such a call, so deletion is posted to the program's thread, and
 * the callbacks look at request_ again before they go on.
 */
#include "platform/ie/HttpRequestIE.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/Url.h"
#include "core/utils/logging/LogStatement.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/shim/net/Binding.h"
#include "platform/shim/net/UrlMoniker.h"
#include "platform/win/DomDocumentWin.h"
#include "platform/win/WinServices.h"
#include "sites/FlickrSiteData.h"

#include <boost/bind/bind.hpp>

#include <algorithm>
#include <climits>

namespace tesvara {

namespace {

// The photo site answers a deleted or private photo with a redirect to this
// placeholder image; such a request counts as not found.
const std::wstring& unavailablePhoto()
{
    static const std::wstring address =
        std::wstring(FlickrSiteData::mainHost) + FlickrSiteData::unavailablePhotoPath;
    return address;
}

// Whether both addresses name the same scheme and authority (ignoring case).
bool sameSchemeAndHost(const std::wstring& from, const std::wstring& to)
{
    return lowerCaseCopy(Url(from).getSchemeAndAuthority()) == lowerCaseCopy(Url(to).getSchemeAndAuthority());
}

// Serves twice: start() hands it to the moniker as the way to deliver the binding's callbacks, and
// release() queues the deletion through it.
void postToProgramThread(const boost::function<void()>& job)
{
    ThreadQueue::getInstance()->post(job);
}

// Line breaks need no test here, since findHeaderValue has already split the text at them.
bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

void deleteRequest(HttpRequestIE* request)
{
    delete request;
}

} // namespace

// Leaves value untouched when it answers false. With name "content-length", the line
// "Content-Length: 42 " matches 14 characters, finds the colon, skips the blank to position 16,
// drops the trailing blank and yields "42".
bool HttpRequestIE::findHeaderValue(const std::wstring& headers, const std::wstring& name, std::wstring& value)
{
    // An empty name would be a prefix of every line.
    if (name.empty())
        return false;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = headers.size();
        const std::wstring line = headers.substr(start, end - start);
        if (startsWithIgnoreCase(line, name)) {
            size_t p = name.size();
            while (p < line.size() && isBlank(line[p]))
                ++p;
            // The colon must follow the name directly or after blanks, so "Content" does not match
            // a "Content-Type" line.
            if (p < line.size() && line[p] == L':') {
                ++p;
                while (p < line.size() && isBlank(line[p]))
                    ++p;
                size_t last = line.size();
                while (last > p && isBlank(line[last - 1]))
                    --last;
                value = line.substr(p, last - p);
                return true;
            }
        }
        // Steps over one character only, so a CR LF pair yields an empty line in between, which
        // cannot match a non-empty name.
        start = end + 1;
    }
    return false;
}

// At most ten characters keep the sum far inside 64 bits, so the range test can wait until the
// end: "2147483647" is accepted, "2147483648" gives -1. Eleven characters give -1 even when the
// first ones are zeros.
int32_t HttpRequestIE::parseContentLength(const std::wstring& text)
{
    if (text.empty() || text.size() > 10)
        return -1;
    int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return -1;
        value = value * 10 + (c - L'0');
    }
    return value > INT32_MAX ? -1 : static_cast<int32_t>(value);
}

HttpRequest* HttpRequest::create(const std::wstring& method, const std::wstring& url, bool allowLocalFile)
{
    return HttpRequestIE::create(method, url, allowLocalFile);
}

// The caller gets a raw pointer and gives it back with release(). Nothing is fetched until
// start().
HttpRequestIE* HttpRequestIE::create(const std::wstring& method, const std::wstring& url, bool allowLocalFile)
{
    boost::shared_ptr<shim::UrlMoniker> moniker;
    if (startsWithIgnoreCase(url, L"file:")) {
        // Only callers that read installed or local documents may. An encoded
        // NUL would cut the path short, so that "a.xml%00.jpg" read "a.xml".
        if (allowLocalFile && !containsIgnoreCase(url, L"%00"))
            moniker = shim::UrlMoniker::createForFile(toUtf8(urlToPath(url)));
    } else {
        moniker = shim::UrlMoniker::create(toUtf8(url));
    }
    if (!moniker)
        return nullptr;
    return new HttpRequestIE(method, url, moniker);
}

// The callback gets a plain pointer back to this object, which is why it must be detached before
// the object goes away.
HttpRequestIE::HttpRequestIE(const std::wstring& method, const std::wstring& url,
                             const boost::shared_ptr<shim::UrlMoniker>& moniker)
    : moniker_(moniker), callback_(new CBindStatusCallback(this)), method_(method), url_(url),
      isFile_(moniker->isLocalFile())
{
}

// Detaches before aborting, so that whatever the abort reports can no longer reach a
// half-destroyed request.
HttpRequestIE::~HttpRequestIE()
{
    if (callback_)
        callback_->detach();
    if (binding_)
        binding_->abort();
}

// The state is stored first, so the listener already reads the new one. The listener may call
// release() in here, so a caller must check that its callback is still attached before going on.
void HttpRequestIE::setState(int state)
{
    state_ = state;
    if (listener_)
        listener_->stateChanged(this);
}

// The reset callback_ marks the request as released: a second call before the deletion runs posts
// no second delete, and start() refuses from then on.
void HttpRequestIE::release()
{
    listener_ = nullptr;
    cancel();
    if (callback_) {
        callback_->detach();
        callback_.reset();
        // Deleted once the current job (often this request's own listener
        // call) has returned.
        postToProgramThread(boost::bind(&deleteRequest, this));
    }
}

bool HttpRequestIE::addHeader(const std::wstring& name, const std::wstring& value)
{
    // A line break would smuggle in further header lines.
    if (name.find_first_of(L"\r\n") != std::wstring::npos || value.find_first_of(L"\r\n") != std::wstring::npos)
        return false;
    extraHeaders_ += name;
    extraHeaders_ += L": ";
    extraHeaders_ += value;
    extraHeaders_ += L"\r\n";
    return true;
}

// Copies the bytes, so the caller's buffer may go once this returns. They are sent for POST and
// PUT; with GET they stay unused.
bool HttpRequestIE::post(const char* data, size_t size)
{
    postBody_.assign(data, data + size);
    return start();
}

bool HttpRequestIE::postText(const std::wstring& text)
{
    std::string bytes;
    if (!wideToUtf8(text, bytes))
        return false;
    return post(bytes.data(), bytes.size());
}

// A bind that is refused leaves started_ false, so start() may be tried again; after a successful
// one it answers false.
bool HttpRequestIE::start()
{
    if (started_ || !moniker_ || !callback_)
        return false;
    started_ = moniker_->bindToStorage(callback_, &postToProgramThread);
    return started_;
}

// The listener is dropped before the abort, so it hears nothing of the end, not even the Complete
// state. The callback stays attached and still records how the binding ended.
void HttpRequestIE::cancel()
{
    listener_ = nullptr;
    if (started_ && binding_)
        binding_->abort();
}

// Gives the progress the binding announced, which can be ahead of the bytes already in the body.
// Larger counts stop at 4294967295.
uint32_t HttpRequestIE::bytesReceived()
{
    return static_cast<uint32_t>(std::min<uint64_t>(transferred_, UINT32_MAX));
}

int32_t HttpRequestIE::contentLength()
{
    return contentLength_;
}

int HttpRequestIE::state()
{
    return state_;
}

void HttpRequestIE::setListener(Listener* listener)
{
    listener_ = listener;
}

// A file that has not failed counts as 200 while the body holds as many bytes as were announced,
// which includes an empty file with 0 of 0. Otherwise the code is 0 until a response or a failure
// sets it.
bool HttpRequestIE::statusCode(int32_t& code)
{
    if (isFile_ && !failed_ && body_.size() == transferred_)
        code = 200;
    else
        code = status_;
    return true;
}

bool HttpRequestIE::responseHeaders(std::wstring& headers)
{
    headers = headers_;
    return true;
}

bool HttpRequestIE::responseHeader(const std::wstring& name, std::wstring& value)
{
    return findHeaderValue(headers_, name, value);
}

// Decodes the body as UTF-8 whatever character set the headers name.
bool HttpRequestIE::responseText(std::wstring& text)
{
    text = fromUtf8(std::string(body_.begin(), body_.end()));
    return true;
}

// This is the live buffer: onDataAvailable resizes it, so pointers into it do not last past the
// next data.
std::vector<char>& HttpRequestIE::responseBody()
{
    return body_;
}

bool HttpRequestIE::copyResponseBody(std::vector<char>& body)
{
    body = body_;
    return true;
}

const std::vector<char>& HttpRequestIE::responseBody() const
{
    return body_;
}

// Takes effect only if set before the binding asks getBindInfo, which copies the value. Negative
// values and NaN become 0.
void HttpRequestIE::setDeadline(double seconds)
{
    deadlineSeconds_ = seconds > 0 ? seconds : 0;
}

void HttpRequestIE::refuseRedirectsElsewhere()
{
    refuseRedirectsElsewhere_ = true;
}

std::wstring HttpRequestIE::failureReason()
{
    return failureReason_;
}

bool HttpRequestIE::wasRedirected()
{
    return redirected_;
}

bool HttpRequestIE::url(std::wstring& url)
{
    url = url_;
    return true;
}

// After several redirects this is the last one accepted; a refused redirect is not recorded.
bool HttpRequestIE::finalUrl(std::wstring& url)
{
    url = redirected_ ? redirectUrl_ : url_;
    return true;
}

boost::shared_ptr<DomDocument> HttpRequestIE::responseDocument(bool html)
{
    // Once a document is kept, it is the answer whatever the flag; a body
    // that does not parse is parsed again at the next call.
    if (!document_) {
        // The headers are kept only if a listener was set when the response came; without them the
        // parser gets an empty content type.
        std::wstring contentType;
        findHeaderValue(headers_, L"Content-Type", contentType);
        document_ = html ? DomDocumentWin::parse(body_, contentType) : CXmlDomDocument::parse(body_, contentType);
    }
    return document_;
}

// --- CBindStatusCallback ------------------------------------------------------

void CBindStatusCallback::onStartBinding(const boost::shared_ptr<shim::Binding>& binding)
{
    if (request_)
        request_->binding_ = binding;
}

// The method is compared exactly, so "get" is refused. The body is swapped out rather than copied,
// so it can be handed over once.
bool CBindStatusCallback::getBindInfo(shim::BindInfo& info)
{
    info = shim::BindInfo();
    if (!request_)
        return false;
    info.deadlineSeconds = request_->deadlineSeconds_;
    const std::wstring& method = request_->method_;
    if (method == L"GET") {
        info.verb = shim::BINDVERB_GET;
        return true;
    }
    if (method == L"POST")
        info.verb = shim::BINDVERB_POST;
    else if (method == L"PUT")
        info.verb = shim::BINDVERB_PUT;
    else
        return false;
    info.body.swap(request_->postBody_);
    return true;
}

std::string CBindStatusCallback::beginningTransaction()
{
    if (!request_ || request_->extraHeaders_.empty())
        return std::string();
    // Handed over once.
    const std::string block = toUtf8(request_->extraHeaders_);
    request_->extraHeaders_.clear();
    return block;
}

// The status is recorded even without a listener, but the headers and the length are read only for
// one.
shim::BindReply CBindStatusCallback::onResponse(int statusCode, const std::string& headers)
{
    if (!request_)
        return shim::BindAbort;
    HttpRequestIE* request = request_;
    request->status_ = statusCode;
    if (request->listener_) {
        const std::wstring text = fromUtf8(headers);
        std::wstring length;
        if (HttpRequestIE::findHeaderValue(text, L"Content-Length", length)) {
            request->contentLength_ = HttpRequestIE::parseContentLength(length);
            // The test also keeps -1, an unreadable length, from turning into a huge size_t.
            if (request->contentLength_ > 0)
                request->body_.reserve(std::min(static_cast<size_t>(request->contentLength_),
                                                HttpRequestIE::kMaxReserveBytes));
        }
        request->headers_ = text;
        request->setState(HttpRequest::HeadersReceived);
    }
    // The listener may have released the request during setState, so request_ is tested again.
    return statusCode == 200 && request_ ? shim::BindContinue : shim::BindAbort;
}

shim::BindReply CBindStatusCallback::onProgress(uint64_t progress, uint64_t, shim::BindStatus status,
                                                const std::string& text)
{
    if (!request_)
        return shim::BindAbort;
    HttpRequestIE* request = request_;
    switch (status) {
    case shim::BINDSTATUS_REDIRECTING:
        // Each hop is compared with the address before it, not with the first one. A change from
        // http to https on the same host counts as elsewhere.
        if (request->refuseRedirectsElsewhere_
            && !sameSchemeAndHost(request->redirected_ ? request->redirectUrl_ : request->url_, fromUtf8(text))) {
            request->failureReason_ = L"redirected to another address";
            return shim::BindAbort;
        }
        request->redirected_ = true;
        request->redirectUrl_ = fromUtf8(text);
        if (contains(request->redirectUrl_, unavailablePhoto())) {
            // The end of the binding completes the request as failed.
            request->status_ = 404;
            if (request->binding_)
                request->binding_->abort();
        }
        break;
    case shim::BINDSTATUS_BEGINDOWNLOADDATA:
    case shim::BINDSTATUS_DOWNLOADINGDATA:
    case shim::BINDSTATUS_ENDDOWNLOADDATA:
        // A report of zero does not wipe out a count already known.
        if (progress > 0)
            request->transferred_ = progress;
        break;
    }
    return shim::BindContinue;
}

// Reads until the stream gives something other than ReadOk, telling the listener after each chunk
// that brought bytes.
shim::BindReply CBindStatusCallback::onDataAvailable(unsigned flags, shim::DataStream& stream)
{
    if (!request_)
        return shim::BindAbort;
    HttpRequestIE* request = request_;
    if (request->listener_) {
        request->setState(HttpRequest::Receiving);
        if (!request_)
            return shim::BindContinue;
    }

    for (;;) {
        // Asks for what was announced but not yet read: with 5000 announced and 3000 read, 2000.
        // When nothing is outstanding it tries a default-sized chunk.
        const size_t chunk = request->transferred_ > request->bytesRead_
                                 ? request->transferred_ - request->bytesRead_
                                 : shim::kBindNotificationBytes;
        std::vector<char>& body = request->body_;
        const size_t before = body.size();
        body.resize(before + chunk);
        size_t got = 0;
        const shim::DataStream::ReadResult result = stream.read(body.data() + before, chunk, got);
        // Cuts the buffer back to what really arrived, since the read may fill only part of the
        // chunk.
        body.resize(before + got);
        if (got > 0) {
            request->bytesRead_ += got;
            if (request->listener_) {
                request->listener_->progress(request);
                if (!request_)
                    return shim::BindContinue;
            }
        }
        if (result != shim::DataStream::ReadOk)
            break;
    }
    if (flags & shim::BSCF_LASTDATANOTIFICATION)
        request->body_.resize(request->bytesRead_);
    return shim::BindContinue;
}

// Notifies the listener last, when the status, the failure reason and the dropped binding are all
// in place.
void CBindStatusCallback::onStopBinding(bool failed, const std::string& reason)
{
    if (!request_)
        return;
    HttpRequestIE* request = request_;
    // The request cannot be started again.
    request->binding_.reset();
    request->moniker_.reset();
    if (failed) {
        request->status_ = 404;
        request->failed_ = true;
        // A reason set earlier, such as a refused redirect, is kept over the binding's own.
        if (request->failureReason_.empty())
            request->failureReason_ = fromUtf8(reason);
        if (!request->failureReason_.empty()) {
            TLOG_INFO << "HttpRequestIE - " << request->url_ << " failed: " << request->failureReason_;
        }
    }
    if (request->listener_)
        request->setState(HttpRequest::Complete);
}

} // namespace tesvara
