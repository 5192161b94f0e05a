#include "platform/shim/net/NetSession.h"

#include "platform/shim/net/Binding.h"
#include "platform/shim/net/LocalFile.h"
#include "platform/shim/net/LoopbackHosts.h"
#include "platform/shim/net/TransferFailure.h"

#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tesvara::shim {

struct NetSession::Transfer {
    boost::shared_ptr<Binding> binding;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // The test form's connection rule for the current URL's host.
    curl_slist* connectTo = nullptr;
    bool inMulti = false;
    std::string url;
    int redirects = 0;
    bool awaitingRedirect = false;
    // When the whole transfer must have ended; none when it has no deadline.
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;

    // The response being received.
    std::string headerText;
    long statusCode = 0;
    bool headersDone = false;
    bool redirecting = false;

    // Body bytes not yet posted.
    std::vector<char> pending;
    uint64_t total = 0;
    bool firstNotification = true;
    bool paused = false;
};

namespace {

CURLM* multiOf(void* multi)
{
    return static_cast<CURLM*>(multi);
}

bool isHttpUrl(const char* url)
{
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

// Applies the test form's host map to the transfer's URL; false when the URL
// may not be fetched.
bool routeHost(NetSession::Transfer* t)
{
    std::string rule;
    if (!LoopbackHosts::route(t->url, rule))
        return false;
    curl_slist_free_all(t->connectTo);
    t->connectTo = rule.empty() ? nullptr : curl_slist_append(nullptr, rule.c_str());
    curl_easy_setopt(t->easy, CURLOPT_CONNECT_TO, t->connectTo);
    // A mapped host is reached on loopback itself, never through a proxy.
    curl_easy_setopt(t->easy, CURLOPT_NOPROXY, rule.empty() ? nullptr : "*");
    return true;
}

void postPiece(NetSession::Transfer* t, std::vector<char>&& bytes, bool last)
{
    unsigned flags = t->firstNotification ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION;
    if (last)
        flags |= BSCF_LASTDATANOTIFICATION;
    t->firstNotification = false;
    t->total += bytes.size();
    t->binding->postData(std::move(bytes), t->total, flags);
}

// Posts full notifications while more than one notification's worth is
// pending; the rest waits for the end of the round, when it is known whether
// it is the last.
void postFullPieces(NetSession::Transfer* t)
{
    while (t->pending.size() > kBindNotificationBytes) {
        std::vector<char> piece(t->pending.begin(), t->pending.begin() + kBindNotificationBytes);
        t->pending.erase(t->pending.begin(), t->pending.begin() + kBindNotificationBytes);
        postPiece(t, std::move(piece), false);
    }
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<NetSession::Transfer*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response: an interim one or the one after it.
        t->headerText = line;
        t->headersDone = false;
        t->redirecting = false;
        return n;
    }
    if (t->headersDone)
        return n; // trailers
    t->headerText += line;
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return n;
        t->headersDone = true;
        t->statusCode = code;
        if (code >= 300 && code < 400)
            t->redirecting = true; // never reported; its target is, at the end
        else
            t->binding->postResponse(static_cast<int>(code), t->headerText);
    }
    return n;
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<NetSession::Transfer*>(user);
    const size_t n = size * count;
    if (!t->headersDone || t->redirecting)
        return n;
    if (t->binding->bytesInFlight() + t->pending.size() >= NetSession::kPauseAtBytes) {
        t->binding->setWaitingForReader();
        // The reader may have caught up meanwhile; whoever clears the flag
        // first decides, so a resume is never lost.
        if (t->binding->bytesInFlight() >= NetSession::kResumeBelowBytes
            || !t->binding->clearWaitingForReader()) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
    }
    if (t->total + t->pending.size() + n > NetSession::kMaxResponseBytes)
        return 0; // ends the transfer as failed
    t->pending.insert(t->pending.end(), data, data + n);
    postFullPieces(t);
    return n;
}

// The trusted-certificate file tests set. Never destroyed: the network
// thread outlives static destruction and reads it for every transfer.
struct TestCaFile {
    boost::mutex mutex;
    std::string path;
};

TestCaFile& testCaFileState()
{
    static TestCaFile* state = new TestCaFile;
    return *state;
}

std::string testCaFile()
{
    TestCaFile& state = testCaFileState();
    boost::mutex::scoped_lock lock(state.mutex);
    return state.path;
}

// The deadline of a transfer that has one: the caller's, or the one the
// environment's TESVARA_DEADLINE_SECONDS gives (tests).
double deadlineSeconds(double requested)
{
    static const double forTesting = [] {
        const char* text = std::getenv("TESVARA_DEADLINE_SECONDS");
        const double value = text ? std::strtod(text, nullptr) : 0;
        return value > 0 ? value : 0.0;
    }();
    return requested > 0 && forTesting > 0 ? forTesting : requested;
}

// Sets the time the transfer has left before its deadline; false when none
// is left.
bool setTimeLeft(NetSession::Transfer* t)
{
    if (!t->hasDeadline)
        return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t->deadline
                                                                            - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    return true;
}

// Whether the request sends a body, or header lines of the caller's other
// than "Connection" (which says nothing of the caller).
bool carriesCallerData(const Binding::Request& request)
{
    if (request.info.verb != BINDVERB_GET)
        return true;
    const std::string& block = request.extraHeaders;
    for (size_t start = 0; start < block.size();) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos)
            end = block.size();
        const std::string line = block.substr(start, end - start);
        if (line.find_first_not_of("\r") != std::string::npos && strncasecmp(line.c_str(), "Connection:", 11) != 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The caller's header lines and bodies go over TLS only: a redirect from
// https to http would hand them to anyone on the way.
bool leavesTls(const NetSession::Transfer* t, const std::string& target)
{
    return strncasecmp(t->url.c_str(), "https://", 8) == 0 && strncasecmp(target.c_str(), "https://", 8) != 0
           && carriesCallerData(t->binding->request());
}

} // namespace

void NetSession::setCaFileForTesting(const std::string& path)
{
    TestCaFile& state = testCaFileState();
    boost::mutex::scoped_lock lock(state.mutex);
    state.path = path;
}

NetSession& NetSession::instance()
{
    static NetSession* session = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        session = new NetSession();
        boost::thread(boost::bind(&NetSession::run, session)).detach();
    });
    return *session;
}

NetSession::NetSession()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::fputs("network: libcurl cannot be initialised\n", stderr);
        std::abort();
    }
    multi_ = curl_multi_init();
    if (!multi_) {
        std::fputs("network: no libcurl multi handle\n", stderr);
        std::abort();
    }
}

void NetSession::start(const boost::shared_ptr<Binding>& binding)
{
    binding->countAsOutsideWork();
    command(Start, binding);
}

void NetSession::cancel(const boost::shared_ptr<Binding>& binding)
{
    command(Cancel, binding);
}

void NetSession::followRedirect(const boost::shared_ptr<Binding>& binding)
{
    command(FollowRedirect, binding);
}

void NetSession::resume(const boost::shared_ptr<Binding>& binding)
{
    command(Resume, binding);
}

void NetSession::command(CommandKind kind, const boost::shared_ptr<Binding>& binding)
{
    {
        boost::mutex::scoped_lock lock(mutex_);
        commands_.push_back(Command{kind, binding});
    }
    curl_multi_wakeup(multiOf(multi_));
}

void NetSession::run()
{
    for (;;) {
        std::vector<Command> commands;
        {
            boost::mutex::scoped_lock lock(mutex_);
            commands.swap(commands_);
        }
        for (const Command& c : commands)
            runCommand(c);

        int running = 0;
        curl_multi_perform(multiOf(multi_), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multiOf(multi_), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            if (t)
                finishTransfer(t, message->data.result);
        }
        for (auto& entry : transfers_)
            if (entry.second->inMulti)
                flushPending(entry.second.get(), false);

        curl_multi_poll(multiOf(multi_), nullptr, 0, 1000, nullptr);
    }
}

NetSession::Transfer* NetSession::find(Binding* binding)
{
    const auto it = transfers_.find(binding);
    return it == transfers_.end() ? nullptr : it->second.get();
}

void NetSession::runCommand(const Command& c)
{
    Transfer* t = find(c.binding.get());
    switch (c.kind) {
    case Start:
        if (!t)
            begin(c.binding);
        break;
    case Cancel:
        if (t)
            removeTransfer(t);
        break;
    case FollowRedirect:
        if (t && t->awaitingRedirect) {
            t->awaitingRedirect = false;
            t->headerText.clear();
            t->headersDone = false;
            t->redirecting = false;
            curl_easy_setopt(t->easy, CURLOPT_URL, t->url.c_str());
            if (!setTimeLeft(t)) {
                c.binding->postStop(true, "timed out");
                removeTransfer(t);
                break;
            }
            if (!routeHost(t)) {
                c.binding->postStop(true);
                removeTransfer(t);
                break;
            }
            const BindVerb verb = c.binding->request().info.verb;
            // As browsers do: 303 always, and 301 or 302 after a POST, go on
            // with a GET; 307 and 308 repeat the request as it was.
            if (t->statusCode == 303 || (verb == BINDVERB_POST && (t->statusCode == 301 || t->statusCode == 302))) {
                curl_easy_setopt(t->easy, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
                curl_easy_setopt(t->easy, CURLOPT_HTTPGET, 1L);
            }
            if (curl_multi_add_handle(multiOf(multi_), t->easy) == CURLM_OK) {
                t->inMulti = true;
            } else {
                c.binding->postStop(true);
                removeTransfer(t);
            }
        }
        break;
    case Resume:
        if (t && t->paused) {
            t->paused = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
        break;
    }
}

void NetSession::begin(const boost::shared_ptr<Binding>& binding)
{
    const Binding::Request& request = binding->request();
    if (request.localFile) {
        readLocalFile(binding);
        return;
    }

    std::unique_ptr<Transfer> owned(new Transfer);
    Transfer* t = owned.get();
    t->binding = binding;
    t->url = request.url;
    t->easy = curl_easy_init();
    if (!t->easy) {
        binding->postStop(true);
        return;
    }
    CURL* easy = t->easy;
    curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string trusted = testCaFile();
    if (!trusted.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
    const double deadline = deadlineSeconds(request.info.deadlineSeconds);
    if (deadline > 0) {
        t->hasDeadline = true;
        t->deadline = std::chrono::steady_clock::now()
                      + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(deadline));
        setTimeLeft(t);
    }

    // The caller's header lines, in order, then no "Expect: 100-continue".
    const std::string& block = request.extraHeaders;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos)
            end = block.size();
        std::string line = block.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            t->headers = curl_slist_append(t->headers, line.c_str());
        start = end + 1;
    }
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    const BindInfo& info = request.info;
    if (info.verb == BINDVERB_POST || info.verb == BINDVERB_PUT) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(info.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, info.body.empty() ? "" : info.body.data());
        if (info.verb == BINDVERB_PUT)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
    }

    transfers_[binding.get()] = std::move(owned);
    if (!routeHost(t) || curl_multi_add_handle(multiOf(multi_), easy) != CURLM_OK) {
        binding->postStop(true);
        removeTransfer(t);
        return;
    }
    t->inMulti = true;
}

void NetSession::readLocalFile(const boost::shared_ptr<Binding>& binding)
{
    std::vector<char> bytes;
    if (!readRegularFile(binding->request().url, kMaxLocalFileBytes, bytes)) {
        binding->postStop(true);
        return;
    }
    Transfer t;
    t.binding = binding;
    for (size_t offset = 0; offset < bytes.size(); offset += kBindNotificationBytes) {
        const size_t end = std::min(bytes.size(), offset + kBindNotificationBytes);
        postPiece(&t, std::vector<char>(bytes.begin() + offset, bytes.begin() + end), end == bytes.size());
    }
    binding->postStop(false);
}

void NetSession::flushPending(Transfer* t, bool last)
{
    if (t->pending.empty())
        return;
    std::vector<char> piece;
    piece.swap(t->pending);
    postPiece(t, std::move(piece), last);
}

void NetSession::finishTransfer(Transfer* t, int curlResult)
{
    curl_multi_remove_handle(multiOf(multi_), t->easy);
    t->inMulti = false;

    if (curlResult != CURLE_OK || !t->headersDone) {
        flushPending(t, false);
        t->binding->postStop(true, curlResult != CURLE_OK ? transferFailureReason(t->easy, curlResult) : std::string());
        removeTransfer(t);
        return;
    }
    if (!t->redirecting) {
        flushPending(t, true);
        t->binding->postStop(false);
        removeTransfer(t);
        return;
    }

    // A redirect: its target is reported first and fetched only when the
    // callback lets it go on. Any scheme but http and https ends the
    // transfer as failed, unreported, and so does one from https to http
    // for a request that carries the caller's headers or a body.
    char* target = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &target);
    if (!target || !isHttpUrl(target) || t->redirects >= kMaxRedirects) {
        t->binding->postStop(true, !target                ? "redirected without an address"
                                   : !isHttpUrl(target) ? "redirected to an address that is not http or https"
                                                        : "redirected too many times");
        removeTransfer(t);
        return;
    }
    if (leavesTls(t, target)) {
        t->binding->postStop(true, "redirected from https to plain http");
        removeTransfer(t);
        return;
    }
    ++t->redirects;
    t->url = target;
    t->awaitingRedirect = true;
    t->binding->postRedirect(t->url);
}

void NetSession::removeTransfer(Transfer* t)
{
    if (t->inMulti)
        curl_multi_remove_handle(multiOf(multi_), t->easy);
    if (t->easy)
        curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headers);
    curl_slist_free_all(t->connectTo);
    transfers_.erase(t->binding.get());
}

} // namespace tesvara::shim
