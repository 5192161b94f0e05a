// test-labels: platform-net threads hostile-input
#include "platform/ie/HttpRequestIE.h"

#include "core/utils/DomDocument.h"
#include "core/utils/TextUtils.h"
#include "sites/FlickrSiteData.h"
#include "support/Fixtures.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "platform/shim/net/NetSession.h"
#include "support/SelfSignedCertificate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

using namespace tesvara;

namespace {

// Records the listener calls: "s<state>:<status>" for stateChanged and "p"
// for progress.
class Trace : public HttpRequest::Listener {
public:
    // In the order of arrival. Nothing here is locked, so the listener calls must come on the
    // thread that runs the test's queue.
    std::vector<std::string> calls;
    std::function<void(HttpRequest*)> onState;
    std::function<void(HttpRequest*)> onProgress;
    bool complete = false;

    void stateChanged(HttpRequest* request) override
    {
        int32_t code = 0;
        request->statusCode(code);
        calls.push_back("s" + std::to_string(request->state()) + ":" + std::to_string(code));
        // Set before the callback runs, so a callback that releases the request does not keep
        // run() waiting.
        if (request->state() == HttpRequest::Complete)
            complete = true;
        // Comes last because the callback may release the request; nothing here uses the request
        // afterwards.
        if (onState)
            onState(request);
    }
    void progress(HttpRequest* request) override
    {
        calls.push_back("p");
        if (onProgress)
            onProgress(request);
    }

    // The calls with each "s2" and the progress calls after it folded into
    // one "data" entry, checking that each notification gave one progress.
    std::vector<std::string> folded() const
    {
        // How many notifications a body gives depends on timing, so tests compare this form
        // instead. For example s1:200, s2:200, p, s2:200, p, s3:200 becomes s1:200, data, s3:200.
        std::vector<std::string> out;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].compare(0, 3, "s2:") == 0) {
                EXPECT_TRUE(i + 1 < calls.size() && calls[i + 1] == "p") << "no progress after " << i;
                // Skips the progress call only if it is really there. A stray "p" is otherwise
                // copied to the result and makes the caller's comparison fail too.
                if (i + 1 < calls.size() && calls[i + 1] == "p")
                    ++i;
                if (out.empty() || out.back() != "data")
                    out.push_back("data");
            } else {
                out.push_back(calls[i]);
            }
        }
        return out;
    }
};

// Within a block of 4096 bytes two letters alternate, and each block shifts them by one: the first
// reads ANAN, the second BOBO. The sequence repeats after 26 blocks, 106496 bytes, which is more
// than the largest body used here, so a lost, repeated or swapped block shows up.
std::string pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('A' + (i * 13 + i / 4096) % 26);
    return text;
}

std::string bodyOf(HttpRequest* request)
{
    const std::vector<char>& body = request->responseBody();
    // Built from the whole range and not from a C string, so zero bytes in the body survive.
    return std::string(body.begin(), body.end());
}

class HttpRequestIETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        httplib::Server& s = server.server();
        s.Get("/fixed", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pattern(100000), "application/octet-stream");
            // The space at the end is there to be trimmed, while the other punctuation must come
            // through unchanged.
            res.set_header("X-Pipes", "a|b^c ");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            // Sends 50000 bytes as seven pieces of 7000 and one of 1000. A chunked answer carries
            // no Content-Length, which is what its test needs.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                const std::string all = pattern(50000);
                // The provider is called again after the last piece; done() is what ends the body.
                if (offset >= all.size()) {
                    sink.done();
                    return true;
                }
                const size_t n = std::min<size_t>(7000, all.size() - offset);
                return sink.write(all.data() + offset, n);
            });
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Twelve pieces of 1000 bytes with 15 ms before each, about 180 ms in all, so that the
            // client sees the body arrive in several steps.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 12 * 1000) {
                    sink.done();
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                const std::string piece = pattern(12000).substr(offset, 1000);
                return sink.write(piece.data(), piece.size());
            });
        });
        s.Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/fixed"), 301);
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The route's pattern admits digits only, so stoi has a number to read. The status
            // comes from the path: /status/500 answers 500, with a body that the request must not
            // keep.
            res.status = std::stoi(req.matches[1]);
            res.set_content("error page", "text/plain");
        });
        // The placeholder's address, as a path of the loopback server.
        const std::string placeholder =
            "/" + toUtf8(FlickrSiteData::mainHost) + toUtf8(FlickrSiteData::unavailablePhotoPath) + ".gif";
        // The placeholder's path is captured by value because the handler runs long after SetUp
        // has returned.
        s.Get("/photo", [this, placeholder](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url(placeholder));
        });
        s.Get(placeholder, [this](const httplib::Request&, httplib::Response& res) {
            // Counted on a server thread and read by the test, hence the atomic.
            ++placeholderHits;
            res.set_content("GIF89a", "image/gif");
        });
        // An answer from the network that points at the local disk; the request has to refuse it.
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        // Sends back what arrived as text: the method, the X-Order values each with a semicolon,
        // the content type, then the body. Walking the repeated header by index keeps the order in
        // which the values were received.
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            std::string text = req.method + "\n";
            for (size_t i = 0; i < req.get_header_value_count("X-Order"); ++i)
                text += req.get_header_value("X-Order", i) + ";";
            text += "\n" + req.get_header_value("Content-Type") + "\n" + req.body;
            res.set_content(text, "text/plain");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
            // XML under a neutral content type, so the parser cannot rely on the header to
            // recognise it.
            res.set_content("<r><item>one</item></r>", "application/octet-stream");
        });
        // A page in GBK that only its answer says is in GBK.
        s.Get("/gbk-page", [](const httplib::Request&, httplib::Response& res) {
            // D6 D0 and CE C4 are U+4E2D and U+6587 in GBK. They stand in the page title, an
            // attribute and a text, so each of those is checked for decoding.
            res.set_content("<title>\xd6\xd0\xce\xc4</title><p id=t title=\xd6\xd0>\xce\xc4</p>",
                            "text/html; charset=GBK");
        });
        // Comes after all the routes, so no request can find one missing.
        server.start();
    }

    // Creates, starts and runs a request until it completes.
    HttpRequest* run(const std::string& url, Trace& trace, bool allowLocal = false)
    {
        // The caller owns the returned request and has to release it. The trace must live as long
        // as the request can still call it.
        HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(url), allowLocal);
        EXPECT_TRUE(request) << url;
        // EXPECT_TRUE records the failure but does not stop the function, so the null has to be
        // caught here.
        if (!request)
            return nullptr;
        // Set before the start, so the first notification cannot be missed.
        request->setListener(&trace);
        EXPECT_TRUE(request->start());
        // If this times out, the failure is recorded and the request is still returned, so the
        // caller can release it.
        EXPECT_TRUE(runUntil([&] { return trace.complete; })) << url;
        return request;
    }

    // Runs the queued jobs on the calling thread until done() holds. Listener calls therefore
    // happen inside this wait, not alongside the test's own code.
    bool runUntil(const std::function<bool()>& done) { return test::runQueueUntil(queue, done); }

    // Runs whatever arrives within a short while.
    void drain()
    {
        // Several rounds, because a job may arrive late or post another one. The waits add up to
        // about a tenth of a second at most, which is how long tests watch for calls that must not
        // come.
        for (int i = 0; i < 5; ++i) {
            queue.waitForJobs(0.02);
            queue.runUntilIdle();
        }
    }

    // A released request is deleted by a later job, so the queue has to run once more while it and
    // the server still exist.
    void TearDown() override { drain(); }

    ManualThreadQueue queue;
    test::LoopbackServer server;
    std::atomic<int> placeholderHits{0};
};

} // namespace

TEST_F(HttpRequestIETest, OkWithContentLength)
{
    Trace trace;
    HttpRequest* request = run(server.url("/fixed"), trace);
    // One response, its data, then the end; the folded form leaves out how many pieces the data
    // came in.
    EXPECT_EQ(trace.folded(), (std::vector<std::string>{"s1:200", "data", "s3:200"}));
    EXPECT_EQ(request->contentLength(), 100000);
    EXPECT_EQ(request->bytesReceived(), 100000u);
    EXPECT_EQ(bodyOf(request), pattern(100000));
    EXPECT_FALSE(request->wasRedirected());

    std::wstring value;
    EXPECT_TRUE(request->responseHeader(L"content-length", value));
    EXPECT_EQ(value, L"100000");
    EXPECT_TRUE(request->responseHeader(L"X-Pipes", value));
    EXPECT_EQ(value, L"a|b^c");
    // "Pipes" is only the tail of X-Pipes. A name has to match from the start of its line.
    EXPECT_FALSE(request->responseHeader(L"Pipes", value));
    std::wstring headers;
    request->responseHeaders(headers);
    EXPECT_TRUE(startsWith(headers, L"HTTP/1.1 200"));
    request->release();
}

TEST_F(HttpRequestIETest, OkWithoutContentLength)
{
    Trace trace;
    HttpRequest* request = run(server.url("/chunked"), trace);
    EXPECT_EQ(trace.folded(), (std::vector<std::string>{"s1:200", "data", "s3:200"}));
    // -1 means the length was not announced, even though the whole body has arrived by now.
    EXPECT_EQ(request->contentLength(), -1);
    EXPECT_EQ(bodyOf(request), pattern(50000));
    // Starts out non-empty to show that the copy replaces the content instead of adding to it.
    std::vector<char> copy{'x'};
    EXPECT_TRUE(request->copyResponseBody(copy));
    EXPECT_EQ(std::string(copy.begin(), copy.end()), pattern(50000));
    request->release();
}

TEST_F(HttpRequestIETest, SlowBodyGivesOneProgressPerNotification)
{
    Trace trace;
    std::vector<uint32_t> seen;
    // Notes how much had arrived at each progress call, so the checks below can follow the growth
    // of the body.
    trace.onProgress = [&](HttpRequest* r) { seen.push_back(r->bytesReceived()); };
    HttpRequest* request = run(server.url("/slow"), trace);
    // The least there can be: the response, one notification with its progress, and the end. The
    // index of size minus two below relies on this.
    ASSERT_GE(trace.calls.size(), 4u);
    EXPECT_EQ(trace.calls.front(), "s1:200");
    EXPECT_EQ(trace.calls.back(), "s3:200");
    EXPECT_EQ(trace.calls[trace.calls.size() - 2], "p");
    // Every notification is a state 2 followed by exactly one progress.
    for (size_t i = 1; i + 1 < trace.calls.size(); i += 2) {
        EXPECT_EQ(trace.calls[i], "s2:200") << i;
        EXPECT_EQ(trace.calls[i + 1], "p") << i;
    }
    // With twelve delayed pieces, fewer than four progress calls would mean that the data was held
    // back rather than reported as it came.
    EXPECT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(bodyOf(request), pattern(12000));
    request->release();
}

TEST_F(HttpRequestIETest, RedirectIsFollowedAndOnlyTheFinalResponseReported)
{
    Trace trace;
    HttpRequest* request = run(server.url("/moved"), trace);
    // A single s1, with the final 200: the 301 on the way is not reported to the listener.
    EXPECT_EQ(trace.folded(), (std::vector<std::string>{"s1:200", "data", "s3:200"}));
    EXPECT_TRUE(request->wasRedirected());
    std::wstring url;
    request->finalUrl(url);
    EXPECT_EQ(url, fromUtf8(server.url("/fixed")));
    // url() keeps the address the request was created with, while finalUrl() gives the one that
    // answered.
    request->url(url);
    EXPECT_EQ(url, fromUtf8(server.url("/moved")));
    request->release();
}

TEST_F(HttpRequestIETest, ErrorStatusesAreReportedThenEndAsNotFound)
{
    for (const char* code : {"404", "500"}) {
        Trace trace;
        HttpRequest* request = run(server.url(std::string("/status/") + code), trace);
        // State 1 carries the server's own status, but the end is 404 for any of these errors: a
        // 500 gives s1:500 and then s3:404. Code that needs the real status has to read it in
        // state 1.
        EXPECT_EQ(trace.calls, (std::vector<std::string>{std::string("s1:") + code, "s3:404"}));
        EXPECT_TRUE(request->responseBody().empty());
        request->release();
    }
}

TEST_F(HttpRequestIETest, UnavailablePhotoEndsAsNotFoundWithoutFetchingIt)
{
    Trace trace;
    HttpRequest* request = run(server.url("/photo"), trace);
    // The redirect is recognised by its target before that is fetched, so no response is reported
    // and there is no state 1.
    EXPECT_EQ(trace.calls, std::vector<std::string>{"s3:404"});
    // The flag is set although the target was not fetched; for the refused file below it stays
    // false.
    EXPECT_TRUE(request->wasRedirected());
    request->release();
    // A later request on the same server proves the placeholder never was.
    Trace after;
    // No null check: run() gives null only if the address is refused, and this one is plain http.
    run(server.url("/status/404"), after)->release();
    EXPECT_EQ(placeholderHits.load(), 0);
}

TEST_F(HttpRequestIETest, RedirectToALocalFileIsRefused)
{
    Trace trace;
    HttpRequest* request = run(server.url("/to-file"), trace);
    // Ends like a missing page, so the listener needs no separate case for a refused redirect.
    EXPECT_EQ(trace.calls, std::vector<std::string>{"s3:404"});
    EXPECT_FALSE(request->wasRedirected());
    EXPECT_TRUE(request->responseBody().empty());
    request->release();
}

TEST_F(HttpRequestIETest, PostAndPutSendBodyAndHeadersInOrder)
{
    for (const wchar_t* method : {L"POST", L"PUT"}) {
        Trace trace;
        HttpRequest* request = HttpRequest::create(method, fromUtf8(server.url("/echo")));
        ASSERT_TRUE(request);
        request->setListener(&trace);
        EXPECT_TRUE(request->addHeader(L"X-Order", L"first"));
        EXPECT_TRUE(request->addHeader(L"Content-Type", L"text/xml; charset=utf-8"));
        EXPECT_TRUE(request->addHeader(L"X-Order", L"second"));
        // A line break in a value would let it add a header of its own. The refused value must
        // leave no trace: the echo below shows only first and second.
        EXPECT_FALSE(request->addHeader(L"X-Order", L"third\r\nX-Injected: yes"));
        // This also starts the request, so start() is not called. The text travels as UTF-8: the
        // accented letter becomes C3 A9, the Chinese one E4 B8 AD and the emoji four bytes.
        EXPECT_TRUE(request->postText(L"<m>caf\u00e9 \u4e2d\U0001F600</m>"));
        ASSERT_TRUE(runUntil([&] { return trace.complete; }));
        EXPECT_EQ(bodyOf(request), toUtf8(method) + "\nfirst;second;\ntext/xml; charset=utf-8\n"
                                       "<m>caf\xc3\xa9 \xe4\xb8\xad\xf0\x9f\x98\x80</m>");
        request->release();
    }
}

TEST_F(HttpRequestIETest, PostOfRawBytes)
{
    Trace trace;
    HttpRequest* request = HttpRequest::create(L"POST", fromUtf8(server.url("/echo")));
    request->setListener(&trace);
    const char bytes[] = {'a', '\0', 'b'};
    // The array has no terminator, so its size is exactly the three bytes to send, with the zero
    // in the middle.
    EXPECT_TRUE(request->post(bytes, sizeof bytes));
    ASSERT_TRUE(runUntil([&] { return trace.complete; }));
    // The length is given because the literal holds a zero byte: 6 for "POST" and two line ends,
    // 33 for the content type, 1 line end and 3 bytes of body make 43. The caller set no content
    // type, so this one is the default.
    EXPECT_EQ(bodyOf(request), std::string("POST\n\napplication/x-www-form-urlencoded\na\0b", 43));
    request->release();
}

TEST_F(HttpRequestIETest, UnknownMethodCannotStart)
{
    HttpRequest* request = HttpRequest::create(L"DELETE", fromUtf8(server.url("/fixed")));
    // The method is not judged on creation; only start() refuses it. The request exists either way
    // and has to be released.
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->start());
    request->release();
}

TEST_F(HttpRequestIETest, ReleaseInsideAListenerCallEndsAllCalls)
{
    // The request stays valid until the listener returns, is deleted by a
    // later job (LeakSanitizer would see it otherwise), and calls nothing
    // more, though the body is still arriving.
    const auto release = [](HttpRequest* r) { r->release(); };
    // Says in which call the listener releases the request, and lists the calls up to and
    // including that one.
    struct Case {
        bool inProgress;
        std::vector<std::string> calls;
    } cases[] = {
        {false, {"s1:200"}},
        {true, {"s1:200", "s2:200", "p"}},
    };
    for (const Case& c : cases) {
        Trace trace;
        (c.inProgress ? trace.onProgress : trace.onState) = release;
        // There is no release at the end of this loop because the listener has already done it; a
        // second one would be wrong.
        HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(server.url("/fixed")));
        request->setListener(&trace);
        ASSERT_TRUE(request->start());
        ASSERT_TRUE(runUntil([&] { return trace.calls.size() >= c.calls.size(); }));
        // Gives the rest of the body time to arrive. Any further call would lengthen the list and
        // fail the exact comparison.
        drain();
        EXPECT_EQ(trace.calls, c.calls);
    }
}

TEST_F(HttpRequestIETest, ReleaseBeforeAnyResponse)
{
    Trace trace;
    HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(server.url("/slow")));
    request->setListener(&trace);
    ASSERT_TRUE(request->start());
    // The queue has not been run since the start, so jobs may already be waiting in it. They must
    // find the request released and leave the listener alone.
    request->release();
    drain();
    EXPECT_TRUE(trace.calls.empty());
}

TEST_F(HttpRequestIETest, ResponseDocumentIsParsedOnce)
{
    Trace trace;
    HttpRequest* request = run(server.url("/doc"), trace);
    const auto doc = request->responseDocument(false);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->getElementsByTagName(L"item")[0]->text(), L"one");
    // The same document object and not an equal one: the first result is kept.
    EXPECT_EQ(request->responseDocument(false), doc);
    // The argument no longer matters once there is a document; whoever asks first decides how the
    // body is parsed.
    EXPECT_EQ(request->responseDocument(true), doc);
    request->release();

    Trace notXml;
    HttpRequest* other = run(server.url("/chunked"), notXml);
    EXPECT_FALSE(other->responseDocument(false));
    // Asking again after a failed parse gives null again.
    EXPECT_FALSE(other->responseDocument(false));
    other->release();
}

TEST_F(HttpRequestIETest, HtmlResponseDocumentIsReadInTheAnswersCharset)
{
    Trace trace;
    HttpRequest* request = run(server.url("/gbk-page"), trace);
    const auto doc = request->responseDocument(true);
    ASSERT_TRUE(doc);
    // Read by any other charset, the four bytes would not give these two characters.
    EXPECT_EQ(doc->getElementsByTagName(L"title")[0]->text(), L"\u4E2D\u6587");
    EXPECT_EQ(doc->getElementById(L"t")->text(), L"\u6587");
    EXPECT_EQ(doc->getElementById(L"t")->getAttribute(L"title"), L"\u4E2D");
    request->release();
}

TEST_F(HttpRequestIETest, LocalFilesOnlyWhenAskedFor)
{
    const std::string path = test::fixturePath("xml/feed-namespaces.xml");
    // Local files are off unless the third argument allows them. A refused address gives null, so
    // there is nothing to release.
    EXPECT_FALSE(HttpRequest::create(L"GET", fromUtf8("file://" + path)));

    Trace trace;
    HttpRequest* request = run("file://" + path, trace, true);
    ASSERT_TRUE(request);
    std::ifstream in(path, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file has no response headers, so state 1 is left out and the data comes first.
    EXPECT_EQ(trace.folded(), (std::vector<std::string>{"data", "s3:200"}));
    EXPECT_EQ(bodyOf(request), expected);
    // The size is not announced for a file, though it ends with status 200 like a page.
    EXPECT_EQ(request->contentLength(), -1);
    int32_t code = 0;
    request->statusCode(code);
    EXPECT_EQ(code, 200);
    EXPECT_TRUE(request->responseDocument(false));
    request->release();

    // An unreadable file fails as a missing page does.
    Trace missing;
    // Creation succeeds because only the form of the address is checked; that the file is missing
    // shows after the start.
    HttpRequest* unreadable = run("file://" + path + ".missing", missing, true);
    EXPECT_EQ(missing.calls, std::vector<std::string>{"s3:404"});
    EXPECT_TRUE(unreadable->responseBody().empty());
    unreadable->release();
}

TEST_F(HttpRequestIETest, LocalFileUrlForms)
{
    test::TempDir dir;
    // The name on disk has a real space, so the addresses below work only if %20 is decoded. The
    // temporary stream closes at the end of this statement, which puts the text on disk before it
    // is read.
    std::ofstream(dir.file("with space.xml")) << "<r>spaced</r>";
    // Accepted are an absolute path with no host or with localhost, the scheme in any case.
    // Refused are another host, an encoded zero byte, which could cut the name short, and a
    // relative path.
    struct Case {
        std::string url;
        bool accepted;
    } cases[] = {
        {"file://" + dir.file("with%20space.xml"), true},
        {"FILE://localhost" + dir.file("with%20space.xml"), true},
        {"file://server" + dir.file("with%20space.xml"), false},
        {"file://" + dir.file("with%20space.xml%00.jpg"), false},
        {"file:relative.xml", false},
    };
    for (const Case& c : cases) {
        HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(c.url), true);
        EXPECT_EQ(request != nullptr, c.accepted) << c.url;
        if (!request)
            continue;
        Trace trace;
        request->setListener(&trace);
        ASSERT_TRUE(request->start());
        ASSERT_TRUE(runUntil([&] { return trace.complete; }));
        EXPECT_EQ(bodyOf(request), "<r>spaced</r>") << c.url;
        request->release();
    }
}

TEST_F(HttpRequestIETest, UnverifiedCertificateFails)
{
    // Nothing registers this certificate as trusted here, unlike in RedirectingService, so the
    // handshake has to fail.
    test::SelfSignedCertificate identity;
    test::LoopbackServer tls(std::unique_ptr<httplib::Server>(new httplib::SSLServer(identity.cert, identity.key)));
    int hits = 0;
    tls.server().Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("secret", "text/plain");
    });
    tls.start();
    Trace trace;
    HttpRequest* request = run(tls.url("/secret", "https"), trace);
    // No state 1, because no response was ever received. To the listener it looks like a missing
    // page.
    EXPECT_EQ(trace.calls, std::vector<std::string>{"s3:404"});
    EXPECT_TRUE(request->responseBody().empty());
    // The handler did not run: the connection ended before the request was sent.
    EXPECT_EQ(hits, 0);
    request->release();
}

// A TLS service on loopback whose certificate the network layer trusts while
// it lives, redirecting to a plain server and to another TLS server, which
// count everything that reaches them.
class RedirectingService {
public:
    RedirectingService() : tls(std::unique_ptr<httplib::Server>(new httplib::SSLServer(identity.cert, identity.key)))
    {
        // The certificate is self-signed, so the file that vouches for it is the certificate
        // itself. The file must be closed before its name is handed on, so that its content is
        // complete.
        const std::string pem = dir.file("service.pem");
        FILE* file = std::fopen(pem.c_str(), "w");
        PEM_write_X509(file, identity.cert);
        std::fclose(file);
        shim::NetSession::setCaFileForTesting(pem);
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            ++elsewhereHits;
            res.set_content("<Reply>not the service</Reply>", "text/xml");
            (void)req;
        };
        // Any path is counted for both methods, so a redirected request is noticed even if it
        // arrives under an unexpected address.
        plain.server().Get(".*", record);
        plain.server().Post(".*", record);
        plain.start();
        other.server().Get(".*", record);
        other.server().Post(".*", record);
        other.start();
        const auto redirect = [this](const httplib::Request& req, httplib::Response& res) {
            // The path picks the target: /to-plain and /to-other lead away, and any other /to-
            // path, such as /to-same, stays on this server.
            const std::string target = req.path == "/to-plain"   ? plain.url("/login")
                                       : req.path == "/to-other" ? other.url("/login", "https")
                                                                 : tls.url("/answer", "https");
            // 307 makes the client repeat the POST with its body. After a 302 it might switch to
            // GET and drop the body, and the test would no longer show that the body is held back.
            res.status = req.method == "POST" ? 307 : 302;
            res.set_header("Location", target);
        };
        tls.server().Get("/to-.*", redirect);
        tls.server().Post("/to-.*", redirect);
        tls.server().Get("/answer", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<Reply>the service</Reply>", "text/xml");
        });
        tls.start();
    }
    ~RedirectingService() { shim::NetSession::setCaFileForTesting(std::string()); }

    test::TempDir dir;
    // Requests that reached the plain server or the other TLS server.
    std::atomic<int> elsewhereHits{0};
    // Must stay above the servers: tls and other are built from its certificate and key, and
    // members are initialised in this order.
    test::SelfSignedCertificate identity;
    test::LoopbackServer tls;
    test::LoopbackServer plain;
    // Uses the same certificate as tls, so the client trusts it too. A refusal to go there is then
    // due to the address, not to a failed handshake.
    test::LoopbackServer other{std::unique_ptr<httplib::Server>(new httplib::SSLServer(identity.cert, identity.key))};
};

TEST_F(HttpRequestIETest, CredentialsNeverFollowARedirectToPlainHttp)
{
    RedirectingService service;
    const struct {
        const char* method;
        const char* path;
    } cases[] = {{"GET", "/to-plain"}, {"POST", "/to-plain"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        HttpRequest* request = HttpRequest::create(fromUtf8(c.method), fromUtf8(service.tls.url(c.path, "https")));
        ASSERT_TRUE(request);
        Trace trace;
        request->setListener(&trace);
        request->addHeader(L"Session", L"session-key");
        request->addHeader(L"Signature", L"signature");
        // postText sends the request itself, while a GET has to be started explicitly.
        if (std::string(c.method) == "POST")
            ASSERT_TRUE(request->postText(L"Response=login-answer"));
        else
            ASSERT_TRUE(request->start());
        ASSERT_TRUE(runUntil([&] { return trace.complete; }));
        int32_t status = 0;
        request->statusCode(status);
        EXPECT_EQ(status, 404);
        EXPECT_TRUE(request->responseBody().empty());
        // The status is the usual 404, so only this text tells the cause apart from a page that is
        // missing.
        EXPECT_EQ(request->failureReason(), L"redirected from https to plain http");
        request->release();
    }
    // Has to be checked before the next request, which does reach the plain server and raises the
    // count.
    EXPECT_EQ(service.elsewhereHits, 0) << "the plain server saw a request";

    // Without the caller's headers or a body, the redirect is followed.
    Trace trace;
    // The same redirect from https to http, now with nothing of the caller's to give away. It
    // shows that the headers and body above cause the refusal, not the change of scheme alone.
    HttpRequest* request = run(service.tls.url("/to-plain", "https"), trace);
    EXPECT_EQ(bodyOf(request), "<Reply>not the service</Reply>");
    request->release();
}

TEST_F(HttpRequestIETest, ARequestKeptToItsOriginRefusesRedirectsElsewhere)
{
    RedirectingService service;
    // The second target is also https, so a request kept to its origin is held to more than the
    // scheme. No headers are added here: the setting alone has to stop both.
    for (const char* path : {"/to-plain", "/to-other"}) {
        SCOPED_TRACE(path);
        HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(service.tls.url(path, "https")));
        ASSERT_TRUE(request);
        Trace trace;
        request->setListener(&trace);
        // Called before the start, so it already applies when the first answer is a redirect.
        request->refuseRedirectsElsewhere();
        ASSERT_TRUE(request->start());
        ASSERT_TRUE(runUntil([&] { return trace.complete; }));
        int32_t status = 0;
        request->statusCode(status);
        EXPECT_EQ(status, 404);
        // The refused redirect does not count as one, in contrast to the unavailable photo.
        EXPECT_FALSE(request->wasRedirected());
        EXPECT_EQ(request->failureReason(), L"redirected to another address");
        request->release();
    }
    EXPECT_EQ(service.elsewhereHits, 0);

    // A redirect within the service is followed.
    HttpRequest* request = HttpRequest::create(L"GET", fromUtf8(service.tls.url("/to-same", "https")));
    Trace trace;
    request->setListener(&trace);
    request->refuseRedirectsElsewhere();
    ASSERT_TRUE(request->start());
    ASSERT_TRUE(runUntil([&] { return trace.complete; }));
    EXPECT_EQ(bodyOf(request), "<Reply>the service</Reply>");
    request->release();
}

TEST(HttpRequestHeaders, LookupByNameAtTheStartOfALine)
{
    // X-Content-Length stands before the real header, so a plain text search would find 7 instead
    // of 42. The real one has spaces on both sides of the colon and lower-case letters.
    const std::wstring headers = L"HTTP/1.1 200 OK\r\nX-Content-Length: 7\r\ncontent-length :  42 \r\n"
                                 L"Content-Type: text/html; charset=utf-8\r\nX-Odd: a|b^c\r\nEmpty:\r\n\r\n";
    // "Length" is the tail of a name, "Content" the beginning of one, and the empty name fits
    // nowhere; none of them may match. A header with no value is found and gives an empty text.
    struct Case {
        const wchar_t* name;
        bool found;
        const wchar_t* value;
    } cases[] = {
        {L"Content-Length", true, L"42"},
        {L"CONTENT-TYPE", true, L"text/html; charset=utf-8"},
        {L"X-Odd", true, L"a|b^c"},
        {L"Empty", true, L""},
        {L"Length", false, L""},
        {L"Content", false, L""},
        {L"", false, L""},
        {L"X-Missing", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring value;
        EXPECT_EQ(HttpRequestIE::findHeaderValue(headers, c.name, value), c.found) << c.name;
        // After a miss the value is left unchecked, so callers should go by the result and not by
        // the text.
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

TEST(HttpRequestHeaders, ContentLengthIsParsedStrictly)
{
    // 2147483647 is the largest value that fits; one more gives -1 instead of wrapping round.
    // Signs, spaces, trailing letters and hexadecimal also give -1, the same answer as for a
    // length that was not sent.
    struct Case {
        const wchar_t* text;
        int32_t length;
    } cases[] = {
        {L"0", 0},           {L"123", 123},        {L"2147483647", 2147483647},
        {L"2147483648", -1}, {L"-5", -1},          {L"+5", -1},
        {L"12abc", -1},      {L"", -1},            {L"1 2", -1},
        {L"99999999999", -1}, {L"0x10", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpRequestIE::parseContentLength(c.text), c.length) << c.text;
}

TEST(HttpRequestCreate, RefusesWhatCannotBeFetched)
{
    // Refused on creation, before any listener could be told, so callers have to check for null.
    EXPECT_FALSE(HttpRequest::create(L"GET", L"ftp://127.0.0.1/file"));
    EXPECT_FALSE(HttpRequest::create(L"GET", L"javascript:alert(1)"));
    EXPECT_FALSE(HttpRequest::create(L"GET", L"file:///etc/hostname"));
    EXPECT_FALSE(HttpRequest::create(L"GET", L"not a url"));
}
