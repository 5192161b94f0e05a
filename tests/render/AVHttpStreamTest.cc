// test-labels: media-video threads
#include "render/AVHttpStream.h"

#include "core/utils/ConfigManager.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"
#include "platform/shim/msg/IdleWait.h"
#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace tesvara;

namespace {

void applyConfig(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

std::string bytes(size_t count)
{
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(i * 7);
    return text;
}

class AVHttpStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyConfig("<Tesvara/>");
        httplib::Server& s = server.server();
        s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(bytes(1000), "video/mp4");
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("video/mp4", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                const std::string all = bytes(5000);
                return sink.write(all.data() + offset, 1000);
            });
        });
        // 100 bytes, then the rest once the test lets it go: without a
        // length, and with its length told first.
        auto held = [this](size_t offset, httplib::DataSink& sink) {
            const std::string all = bytes(200);
            if (offset == 0)
                return sink.write(all.data(), 100);
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return sink.write(all.data() + offset, 200 - offset);
        };
        s.Get("/held", [held](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("video/mp4", [held](size_t offset, httplib::DataSink& sink) {
                if (offset >= 200) {
                    sink.done();
                    return true;
                }
                return held(offset, sink);
            });
        });
        s.Get("/held-length", [held](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(200, "video/mp4", [held](size_t offset, size_t, httplib::DataSink& sink) {
                return held(offset, sink);
            });
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such video", "text/plain");
        });
        server.start();
    }
    void TearDown() override
    {
        released = true;
        // Released requests are deleted by the queue once the network
        // thread's last reports have been handled here: wait for those
        // rather than for a while, or a late one reaches a queue that is gone.
        EXPECT_TRUE(test::finishOutsideWork(queue));
        queue.runUntilIdle();
        applyConfig("<Tesvara/>");
    }

    std::wstring url(const std::string& path) { return fromUtf8(server.url(path)); }
    bool runUntilComplete(AVHttpStream& stream)
    {
        // Every byte can be in before the transfer's end is reported; reads
        // past the bytes wait for that report, which only this queue
        // delivers, so wait until the network has nothing left to report.
        return test::runQueueUntil(
            queue, [&] { return stream.bufferProgress() == 1.0 && shim::outsideWorkCount() == 0; });
    }

    ManualThreadQueue queue;
    test::LoopbackServer server;
    std::atomic<bool> released{false};
};

} // namespace

TEST_F(AVHttpStreamTest, AReadOfExactlyTheDownloadedBytesWaitsForMore)
{
    AVHttpStream stream(url("/held-length"));
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return stream.bytesDownloaded() == 100; }));
    uint8_t buffer[200];
    // Fewer bytes than downloaded are served at once.
    EXPECT_EQ(99, stream.readPacket(buffer, 99));
    ASSERT_EQ(0, stream.seek(0, 0));

    std::future<int> read = std::async(std::launch::async, [&] { return stream.readPacket(buffer, 100); });
    // The read holds while the download runs and holds exactly 100 bytes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
        queue.runPending();
        EXPECT_NE(std::future_status::ready, read.wait_for(std::chrono::milliseconds(5)));
    }
    released = true;
    ASSERT_TRUE(test::runQueueUntil(queue, [&] {
        return read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(100, read.get());
    EXPECT_EQ(0, std::memcmp(buffer, bytes(100).data(), 100));
}

// A download without a length may stall anywhere: a read gets the bytes that
// have arrived, and waits only when there are none.
TEST_F(AVHttpStreamTest, AReadOfARunningChunkedDownloadGetsWhatHasArrived)
{
    AVHttpStream stream(url("/held"));
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return stream.bytesDownloaded() == 100; }));
    uint8_t buffer[200];
    EXPECT_EQ(60, stream.readPacket(buffer, 60));
    EXPECT_EQ(40, stream.readPacket(buffer, 100));
    EXPECT_EQ(0, std::memcmp(buffer, bytes(100).data() + 60, 40));

    std::future<int> read = std::async(std::launch::async, [&] { return stream.readPacket(buffer, 100); });
    EXPECT_NE(std::future_status::ready, read.wait_for(std::chrono::milliseconds(50)));
    released = true;
    ASSERT_TRUE(test::runQueueUntil(queue, [&] {
        return read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    // The rest may come in more than one piece.
    const int got = read.get();
    ASSERT_GT(got, 0);
    ASSERT_LE(got, 100);
    EXPECT_EQ(0, std::memcmp(buffer, bytes(200).data() + 100, static_cast<size_t>(got)));
}

// A demultiplexer may ask the size of a chunked download that still runs and
// skip ahead of it: the size is unknown, the seek is taken and the read there
// waits for the bytes.
TEST_F(AVHttpStreamTest, ASeekPastTheBytesOfARunningChunkedDownloadWaitsForThem)
{
    AVHttpStream stream(url("/held"));
    ASSERT_TRUE(test::runQueueUntil(queue, [&] { return stream.bytesDownloaded() == 100; }));
    // Its size is not known yet (0 would read as an empty file).
    EXPECT_EQ(AVHttpStream::kSizeUnknown, stream.seek(0, AVHttpStream::kSizeQuery));
    EXPECT_EQ(150, stream.seek(150, 0));
    EXPECT_EQ(160, stream.seek(10, 1));
    EXPECT_EQ(-1, stream.seek(-1, 0));
    uint8_t buffer[10];
    std::future<int> read = std::async(std::launch::async, [&] { return stream.readPacket(buffer, 10); });
    released = true;
    ASSERT_TRUE(test::runQueueUntil(queue, [&] {
        return read.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(10, read.get());
    EXPECT_EQ(0, std::memcmp(buffer, bytes(200).data() + 160, 10));
    // Once it has ended, its size is what arrived.
    ASSERT_TRUE(runUntilComplete(stream));
    EXPECT_EQ(200, stream.seek(0, AVHttpStream::kSizeQuery));
    EXPECT_EQ(-1, stream.seek(201, 0));
}

TEST_F(AVHttpStreamTest, TheEndOfACompletedDownloadIsEndOfDataOrAFailure)
{
    AVHttpStream good(url("/file"));
    AVHttpStream missing(url("/missing"));
    ASSERT_TRUE(runUntilComplete(good));
    ASSERT_TRUE(runUntilComplete(missing));
    uint8_t buffer[2000];
    EXPECT_EQ(1000, good.readPacket(buffer, 2000));
    EXPECT_EQ(0, good.readPacket(buffer, 2000));
    // The error page is not served as the video.
    EXPECT_EQ(-5, missing.readPacket(buffer, 2000));
    EXPECT_EQ(-40, good.writePacket(buffer, 10));
}

TEST_F(AVHttpStreamTest, TheSizeIsKnownOnlyFromAContentLength)
{
    AVHttpStream stream(url("/file"));
    EXPECT_EQ(0, stream.seek(0, AVHttpStream::kSizeQuery));
    ASSERT_TRUE(runUntilComplete(stream));
    EXPECT_EQ(1000, stream.seek(0, AVHttpStream::kSizeQuery));

    AVHttpStream chunked(url("/chunked"));
    EXPECT_EQ(0.0, chunked.bufferProgress());
    ASSERT_TRUE(runUntilComplete(chunked));
    EXPECT_EQ(5000u, chunked.bytesDownloaded());
    // Without a length the bytes downloaded are the size.
    EXPECT_EQ(5000, chunked.seek(0, AVHttpStream::kSizeQuery));
    EXPECT_EQ(4000, chunked.seek(4000, 0));
    EXPECT_EQ(-1, chunked.seek(5001, 0));
    EXPECT_EQ(5000, chunked.seek(0, 2));
}

TEST_F(AVHttpStreamTest, SeeksMoveWithinTheKnownSize)
{
    AVHttpStream stream(url("/file"));
    ASSERT_TRUE(runUntilComplete(stream));
    struct Case {
        int64_t offset;
        int whence;
        int64_t expected;
    };
    // In order: each seek starts where the last successful one left.
    const Case cases[] = {
        {600, 0, 600}, {-200, 1, 400}, {0, 2, 1000}, {1, 2, -1},       {1001, 0, -1},
        {-1, 0, -1},   {-1001, 1, -1}, {-1000, 2, 0}, {1000, 1, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, stream.seek(c.offset, c.whence)) << c.offset << " " << c.whence;
    // A failed seek leaves the position alone.
    ASSERT_EQ(400, stream.seek(400, 0));
    EXPECT_EQ(-1, stream.seek(-500, 1));
    uint8_t buffer[10];
    ASSERT_EQ(10, stream.readPacket(buffer, 10));
    EXPECT_EQ(static_cast<uint8_t>(400 * 7), buffer[0]);
}

TEST_F(AVHttpStreamTest, ADownloadOverTheCapFailsAndKeepsNothing)
{
    applyConfig("<Tesvara><Video><MaxDownloadBytes>2500</MaxDownloadBytes></Video></Tesvara>");
    AVHttpStream underCap(url("/file"));
    AVHttpStream chunked(url("/chunked"));
    ASSERT_TRUE(runUntilComplete(underCap));
    ASSERT_TRUE(runUntilComplete(chunked));
    uint8_t buffer[100];
    EXPECT_EQ(100, underCap.readPacket(buffer, 100));
    EXPECT_EQ(-5, chunked.readPacket(buffer, 100));
    EXPECT_EQ(0u, chunked.bytesDownloaded());

    applyConfig("<Tesvara><Video><MaxDownloadBytes>999</MaxDownloadBytes></Video></Tesvara>");
    AVHttpStream overLength(url("/file"));
    ASSERT_TRUE(runUntilComplete(overLength));
    EXPECT_EQ(-5, overLength.readPacket(buffer, 100));
    EXPECT_EQ(0, overLength.seek(0, AVHttpStream::kSizeQuery));
}

TEST_F(AVHttpStreamTest, WithoutARequestTheStreamIsEmptyAtOnce)
{
    for (const wchar_t* address : {L"ftp://127.0.0.1/clip.mp4", L"javascript:alert(1)", L""}) {
        AVHttpStream stream(address);
        uint8_t buffer[16];
        EXPECT_EQ(0, stream.readPacket(buffer, 16)) << address;
        EXPECT_EQ(0.0, stream.bufferProgress());
    }
}
