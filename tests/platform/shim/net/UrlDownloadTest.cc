// test-labels: platform-module threads
// Downloading into a file: the body arrives whole or not at all, the target
// keeps its old content when a download fails, and only http and https with
// verified peers are fetched.
#include "platform/shim/net/UrlDownload.h"

#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"
#include "support/SelfSignedCertificate.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>

using namespace tesvara;
using namespace tesvara::shim;

namespace {

// Downloads from a local server into a temporary folder and checks the result code, the target's
// content and the names left in the folder. The fixture's routes cover a good body, a redirect, an
// error status, a dropped connection and a redirect to another scheme. pattern builds the bodies
// and the expected content alike, stepping seven letters per byte (a, h, o, v, c) so that it runs
// through all 26 before repeating, and a shift by less than that shows up.
std::string pattern(size_t size)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + (i * 7) % 26);
    return out;
}

// Each test gets its own server and folder, so files left by one cannot affect the names another
// one counts.
class UrlDownloadTest : public ::testing::Test {
protected:
    // Routes are registered before the server starts listening, so no request can find one
    // missing.
    void SetUp() override
    {
        httplib::Server& s = server.server();
        s.Get("/update.cab", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pattern(300000), "application/vnd.ms-cab-compressed");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/update.cab"); });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Promises more than it sends, then drops the connection.
            res.set_content_provider(200000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Sends one piece at offset 0 and gives up at offset
                                         // 50000, so the client receives 50000 of the 200000 bytes
                                         // promised.
                                         if (offset >= 50000)
                                             return false;
                                         const std::string piece = pattern(50000);
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            // Leads from an allowed scheme to one that is not, so the check has to hold for
            // redirect targets as well as for the first URL.
            res.set_redirect("file:///etc/passwd");
        });
        server.start();
    }

    test::LoopbackServer server;
    test::TempDir dir;
};

} // namespace

TEST_F(UrlDownloadTest, WritesTheWholeBodyUnderTheTargetName)
{
    // The second round follows the redirect and writes over the file of the first, so replacing an
    // existing target is covered too.
    for (const char* path : {"/update.cab", "/moved"}) {
        SCOPED_TRACE(path);
        const std::string target = dir.file("update.cab");
        const std::string url = server.url(path);
        // Widening byte by byte is enough because the URL and the path are expected to be plain
        // ASCII.
        EXPECT_EQ(URLDownloadToFileW(nullptr, std::wstring(url.begin(), url.end()).c_str(),
                                     std::wstring(target.begin(), target.end()).c_str(), 0, nullptr),
                  S_OK);
        EXPECT_EQ(dir.read("update.cab"), pattern(300000));
        // Nothing but the target is left in the folder.
        EXPECT_EQ(dir.names(), std::set<std::string>{"update.cab"});
    }
}

TEST_F(UrlDownloadTest, AFailedDownloadLeavesNoFileAndKeepsTheOldOne)
{
    // cap is the largest body accepted. The body of /update.cab has 300000 bytes, so a cap of
    // 299999 is exceeded by exactly one.
    struct Case {
        const char* what;
        std::string url;
        size_t cap;
        HRESULT result;
    } cases[] = {
        {"not found", server.url("/missing"), kMaxUrlDownloadBytes, INET_E_RESOURCE_NOT_FOUND},
        {"over the cap", server.url("/update.cab"), 299999, INET_E_DOWNLOAD_FAILURE},
        {"connection dropped", server.url("/cut"), kMaxUrlDownloadBytes, INET_E_DOWNLOAD_FAILURE},
        {"redirect to a file", server.url("/to-file"), kMaxUrlDownloadBytes, INET_E_DOWNLOAD_FAILURE},
        {"nobody listening", "http://127.0.0.1:1/update.cab", kMaxUrlDownloadBytes, INET_E_DOWNLOAD_FAILURE},
    };
    // Each failure runs twice: once with no target, where the folder must stay empty, and once
    // over an old file, which must keep its content. Checking the folder's names also catches a
    // partial or temporary file left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string fresh = dir.file("fresh.cab");
        EXPECT_EQ(downloadUrlToFile(c.url, fresh, c.cap), c.result);
        EXPECT_TRUE(dir.names().empty());

        const std::string old = dir.file("old.cab");
        std::ofstream(old) << "the previous package";
        EXPECT_EQ(downloadUrlToFile(c.url, old, c.cap), c.result);
        EXPECT_EQ(dir.read("old.cab"), "the previous package");
        // The old file is removed after this check, as the next case begins by expecting an empty
        // folder.
        EXPECT_EQ(dir.names(), std::set<std::string>{"old.cab"});
        ::unlink(old.c_str());
    }
}

TEST_F(UrlDownloadTest, RefusesOtherSchemesAndBadArguments)
{
    const std::string target = dir.file("x.cab");
    const std::wstring wideTarget(target.begin(), target.end());
    struct Case {
        const wchar_t* url;
        const wchar_t* path;
        bool withCallback;
        HRESULT result;
    } cases[] = {
        {L"file:///etc/passwd", wideTarget.c_str(), false, INET_E_UNKNOWN_PROTOCOL},
        {L"ftp://127.0.0.1/x.cab", wideTarget.c_str(), false, INET_E_UNKNOWN_PROTOCOL},
        {L"javascript:alert(1)", wideTarget.c_str(), false, INET_E_UNKNOWN_PROTOCOL},
        {L"http://", wideTarget.c_str(), false, INET_E_INVALID_URL},
        {nullptr, wideTarget.c_str(), false, E_INVALIDARG},
        {L"http://127.0.0.1/x.cab", nullptr, false, E_INVALIDARG},
        {L"http://127.0.0.1/x.cab", wideTarget.c_str(), true, E_INVALIDARG},
    };
    // Exists to pass a callback that is not null, which the call answers with E_INVALIDARG. It
    // lives on the stack, so the reference counts are constant and Release deletes nothing.
    struct Callback : IUnknown {
        virtual ~Callback() = default;
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } callback;
    for (const Case& c : cases) {
        // The message turns the URL into a narrow string for printing and guards against the null
        // case.
        EXPECT_EQ(URLDownloadToFileW(nullptr, c.url, c.path, 0, c.withCallback ? &callback : nullptr), c.result)
            << (c.url ? std::string(c.url, c.url + wcslen(c.url)) : "null");
    }
    EXPECT_TRUE(dir.names().empty());

    // The target's folder must exist, and the target must not be a folder.
    EXPECT_EQ(downloadUrlToFile(server.url("/update.cab"), dir.file("absent/x.cab"), kMaxUrlDownloadBytes),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    ::mkdir(dir.file("folder").c_str(), 0700);
    // Here the target itself is an existing folder, which is reported as a bad argument; a missing
    // parent folder above gives access denied.
    EXPECT_EQ(downloadUrlToFile(server.url("/update.cab"), dir.file("folder"), kMaxUrlDownloadBytes), E_INVALIDARG);
}

TEST_F(UrlDownloadTest, UnverifiedCertificateIsRefusedBeforeAnyRequest)
{
    test::SelfSignedCertificate identity;
    test::LoopbackServer tls(std::unique_ptr<httplib::Server>(new httplib::SSLServer(identity.cert, identity.key)));
    // Atomic because the handler runs on a thread of the server while the test reads the count
    // here.
    std::atomic<int> hits{0};
    tls.server().Get("/update.cab", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("package", "application/octet-stream");
    });
    tls.start();
    EXPECT_EQ(downloadUrlToFile(tls.url("/update.cab", "https"), dir.file("update.cab"), kMaxUrlDownloadBytes),
              INET_E_DOWNLOAD_FAILURE);
    // Zero hits show that the connection ended in the TLS handshake, before any HTTP request was
    // sent; a check made after the response would have counted one.
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(dir.names().empty());
}
