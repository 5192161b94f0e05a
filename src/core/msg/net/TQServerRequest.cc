/*
 * Carries one call to the service from XML to parsed reply. Sending wraps the caller's data in a
 * Request envelope, signs those bytes with the login's keys, optionally compresses them and posts
 * them over https. The reply is parsed on first demand into either an errors node or a data node,
 * and the result is kept. An object sends at most once, because the HTTP request it creates stays
 * with it until destruction.
 */
#include "core/msg/net/TQServerRequest.h"

#include "core/msg/dsobject/TQInt.h"
#include "core/msg/login/LoginManager.h"
#include "core/utils/AppData.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/Digest.h"
#include "core/utils/DomDocument.h"
#include "core/utils/DomNode.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/ServiceAddress.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/XmlWriter.h"
#include "core/utils/ZipStream.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/bind/bind.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tesvara {

namespace {

const wchar_t* const kDomain = L"TQServerRequest";

// Program's thread only (requests are built there), so no lock.
uint64_t correlationCounter = 1000;

// The copies of "GzipOutput" always carry this number.
const int kGzipFileNumber = 0;

void releaseHttpRequest(HttpRequest* request)
{
    request->release();
}

// Writes the bytes to a file of the data folder that only the user may read.
void writePrivateFile(const std::wstring& name, const std::string& bytes)
{
    // The private file is created before the stream opens it, so the bytes never land in a file
    // with wider permissions. An earlier copy is truncated.
    const std::wstring path = AppData::getInstance()->getFilePath(name);
    if (path.empty() || !createPrivateFile(path)) {
        TLOG_ERROR << "TQServerRequest: cannot write " << toUtf8(name);
        return;
    }
    std::ofstream out(toUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TQServerRequest::TQServerRequest(const std::wstring& type, const std::wstring& method) : type_(type), method_(method)
{
}

// Swapping empties the member before the call, so a second complete() does nothing, even one made
// from inside the completion itself.
void TQServerRequest::complete(bool answered, const std::wstring& failure)
{
    Completion completion;
    completion.swap(completion_);
    if (completion)
        completion(answered, failure);
}

TQServerRequest::~TQServerRequest()
{
    // The nodes come from the HTTP request's reply, so they are let go before it is.
    dataNode_.reset();
    errorsNode_.reset();
    if (!httpRequest_)
        return;
    // The request belongs to the program's thread; the server worker drops
    // List requests on its own.
    ThreadQueue* queue = ThreadQueue::getInstance();
    if (queue->isQueueThread())
        httpRequest_->release();
    else
        queue->post(boost::bind(&releaseHttpRequest, httpRequest_));
}

std::wstring TQServerRequest::nextCorrelationId()
{
    // The counter is read before it is raised: the first request gets 1000, the next 1001.
    return TQInt64(correlationCounter++).toString();
}

std::wstring TQServerRequest::currentTimestamp()
{
    // Whole seconds, rounded down: 1700.9 gives "1700".
    return TQInt64(static_cast<uint64_t>(std::floor(currentTimeSeconds()))).toString();
}

bool TQServerRequest::isServiceConfigured()
{
    return !ServiceAddress::host(kDomain, L"Server").empty();
}

std::wstring TQServerRequest::url() const
{
    const std::wstring server = ServiceAddress::host(kDomain, L"Server");
    if (server.empty())
        return std::wstring();
    // Every request carries the user's session or password answer, so every
    // one goes over https, not only the Auth ones.
    return fromUtf8("https://" + toUtf8(server) + "/v1.0/" + toUtf8(type_) + "/" + toUtf8(method_) + "/");
}

bool TQServerRequest::needsSignature() const
{
    // Only these two Auth calls go out without session and secret keys. Others,
    // Auth/Reauthenticate among them, are refused by sign() when a key is empty.
    return !(type_ == L"Auth" && (method_ == L"Challenge" || method_ == L"Authenticate"));
}

bool TQServerRequest::loggingEnabled() const
{
    // Polls have a switch of their own, so turning on Logging does not log them. Both switches are
    // off by default.
    const bool polling = type_ == L"Object" && method_ == L"Poll";
    return ConfigManager::getInstance()->getBool(kDomain, polling ? L"LogPolling" : L"Logging", false);
}

std::string TQServerRequest::loggableText(const std::string& text)
{
    static const char* const kSecrets[] = {"Response", "Session", "Secret"};
    std::string out = text;
    for (const char* name : kSecrets) {
        const std::string open = std::string("<") + name + ">";
        const std::string close = std::string("</") + name + ">";
        size_t start = 0;
        // After a replacement, start points at "(hidden)", and the search goes on from there to
        // the next element of that name. "<Session>abc</Session>" becomes
        // "<Session>(hidden)</Session>".
        while ((start = out.find(open, start)) != std::string::npos) {
            start += open.size();
            const size_t end = out.find(close, start);
            if (end == std::string::npos) {
                // Without a closing tag the end of the secret is unknown, so the whole rest of the
                // text is hidden.
                out.replace(start, std::string::npos, "(hidden)");
                break;
            }
            out.replace(start, end - start, "(hidden)");
        }
    }
    return out;
}

// Each call uses up a correlation id and takes a new timestamp, so two calls with the same data
// give different text. Build once and sign that result.
std::wstring TQServerRequest::queryXml(const std::wstring& data)
{
    XmlWriter writer(true, 0);
    writer.writeDeclaration();
    writer.startElement("Request");
    writer.writeElement("Version", L"1.0.0");
    writer.writeElementW(L"Type", type_);
    writer.writeElementW(L"Method", method_);
    writer.writeElement("CorrelationId", nextCorrelationId());
    writer.writeElement("Timestamp", currentTimestamp());
    if (data.empty()) {
        writer.writeElement("Data", std::wstring());
    } else {
        // The builders write their content escaped and indented already.
        writer.startElement("Data");
        writer.writeText(data);
        writer.endElement();
    }
    writer.endElement();
    const std::string text = writer.getString();
    if (loggingEnabled()) {
        TLOG_DEBUG << "TQServerRequest::queryXml " << toUtf8(type_) << "/" << toUtf8(method_) << ":\n"
                   << loggableText(text);
    }
    return fromUtf8(text);
}

bool TQServerRequest::sign(HttpRequest* httpRequest, const std::string& body)
{
    if (!needsSignature())
        return true;
    const LoginStore& login = LoginManager::getInstance()->credentials();
    if (login.sessionKey().empty() || login.secretKey().empty())
        return false;
    // The signature is an HMAC-SHA256 over exactly these bytes, keyed with the login's secret;
    // changing the XML after this point would make it stale.
    return httpRequest->addHeader(L"Session", login.sessionKey()) &&
           httpRequest->addHeader(L"Signature", hmacSha256Hex(login.secretKey(), body));
}

void TQServerRequest::dumpGzipBody(std::string& body)
{
    std::ostringstream compressed;
    {
        zip_ostream zip(compressed, true, 9);
        zip.write(body.data(), static_cast<std::streamsize>(body.size()));
    }
    std::string bytes = compressed.str();
    if (ConfigManager::getInstance()->getBool(kDomain, L"GzipOutput", false)) {
        // With number 0 the names are request0.xml and zrequest0.xml.gz, so each send replaces the
        // previous pair.
        const std::wstring number = std::to_wstring(kGzipFileNumber);
        writePrivateFile(L"request" + number + L".xml", body);
        writePrivateFile(L"zrequest" + number + L".xml.gz", bytes);
    }
    body.swap(bytes);
}

TQServerRequest::SendResult TQServerRequest::send(const std::wstring& data)
{
    // An existing HTTP request means send() already got that far, whatever its result; trying
    // again needs a new TQServerRequest.
    if (httpRequest_ || !listener_ || type_.empty() || method_.empty())
        return NotSent;
    const std::wstring address = url();
    if (address.empty())
        return NoService;
    httpRequest_ = HttpRequest::create(L"POST", address);
    if (!httpRequest_) {
        TLOG_ERROR << "TQServerRequest::send: cannot make " << toUtf8(type_) << "/" << toUtf8(method_);
        return Failed;
    }
    httpRequest_->setListener(listener_);
    // The request carries the session and its signature, and the reply must
    // be the service's own: no redirect leads elsewhere.
    httpRequest_->refuseRedirectsElsewhere();
    // The body is fixed here because signing needs the final XML. Compression comes later, so the
    // signature covers the plain text, not the gzip bytes.
    std::string body = toUtf8(queryXml(data));
    if (!sign(httpRequest_, body))
        return NotSent;
    // Contacts/Edit is built and signed like the others but never leaves.
    if (isEditMethod())
        return NotSent;
    httpRequest_->addHeader(L"Content-Type", L"application/x-www-form-urlencoded");
    if (ConfigManager::getInstance()->getBool(kDomain, L"Gzip", false)) {
        httpRequest_->addHeader(L"Content-Encoding", L"gzip");
        // Lengths only: the body holds the user's data and keys' answers.
        std::cout << "Request Len " << body.size() << std::endl;
        dumpGzipBody(body);
        std::cout << "Compressed Request Len " << body.size() << std::endl;
    }
    // After compression, body holds the gzip bytes, so data and size both describe what really
    // goes out.
    if (!httpRequest_->post(body.data(), body.size())) {
        TLOG_ERROR << "TQServerRequest::send: cannot post " << toUtf8(type_) << "/" << toUtf8(method_);
        return Failed;
    }
    return Posted;
}

void TQServerRequest::parseResult()
{
    if (parsed_)
        return;
    // Set before any check, so there is only one attempt. Asking for a node before the HTTP
    // request is Complete leaves both nodes null for good.
    parsed_ = true;
    if (!httpRequest_ || httpRequest_->state() != HttpRequest::Complete)
        return;
    int32_t status = 0;
    httpRequest_->statusCode(status);
    // Any other status leaves both nodes null, as does a reply without a document or root element.
    if (status != 200)
        return;
    const boost::shared_ptr<DomDocument> document = httpRequest_->responseDocument(false);
    if (!document)
        return;
    const boost::shared_ptr<DomNode> root = document->documentElement();
    if (!root)
        return;
    if (loggingEnabled()) {
        const std::vector<char>& body = httpRequest_->responseBody();
        TLOG_DEBUG << "TQServerRequest::parseResult " << toUtf8(type_) << "/" << toUtf8(method_) << ":\n"
                   << loggableText(std::string(body.begin(), body.end()));
    }
    // Errors wins: when it is present, a Data element beside it is ignored, so at most one of the
    // two nodes is set.
    errorsNode_ = root->firstChildByTag(L"Errors");
    if (!errorsNode_)
        dataNode_ = root->firstChildByTag(L"Data");
}

boost::shared_ptr<DomNode> TQServerRequest::dataNode()
{
    parseResult();
    return dataNode_;
}

boost::shared_ptr<DomNode> TQServerRequest::errorsNode()
{
    parseResult();
    return errorsNode_;
}

uint32_t TQServerRequest::bytesReceived()
{
    // Zero until send() has created the HTTP request.
    return httpRequest_ ? httpRequest_->bytesReceived() : 0;
}

} // namespace tesvara
