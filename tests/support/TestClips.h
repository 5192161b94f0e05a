#pragma once

// Small video clips made at test time by the ffmpeg tool, each once per test
// program, and a loopback server that serves them the ways the web does.
//
//   test::ClipServer clips;                      // started
//   std::wstring url = clips.url("av.mp4");       // with Content-Length
//   clips.url("av.mp4", test::ClipServer::chunked);

#include "support/LoopbackServer.h"
#include "support/PlatformTesting.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace tesvara::test {

// The bytes of a named clip, made on first use:
//   "av.mp4"      64 x 48, 25 fps, 1 s, with 44.1 kHz stereo sound
//   "v.mp4"       the same pictures without sound
//   "a.mp4"       1 s of 44.1 kHz stereo sound, no pictures
//   "short.mp4"   one picture of 0.04 s, no sound
//   "sizes.ts"    0.5 s at 64 x 48, then 0.5 s at 96 x 64, no sound
//   "big.mp4"     640 x 360, 25 fps, 2 s, no sound
//   "truncated.mp4" the first half of a clip whose index comes last
// Fails the test (empty answer) when the tool is missing or fails.
std::string clipBytes(const std::string& name);
// A clip written to a file of the test program's scratch folder; its path.
std::string clipFile(const std::string& name);

class ClipServer {
public:
    enum Delivery {
        withLength,
        // No Content-Length: chunked transfer.
        chunked,
        // Chunked, in pieces of 2,000 bytes with 20 ms between them.
        slow,
        // Sends the first 1,000 bytes (short of any clip's header), then
        // holds the connection until the server stops.
        stalled,
        // The same after the first half.
        stalledAtHalf,
    };

    ClipServer();
    ~ClipServer();

    // A clip served one way; "missing" answers 404.
    std::wstring url(const std::string& clip, Delivery delivery = withLength) const;
    // Any body, served with a Content-Length at urlOf(name).
    void serve(const std::string& name, const std::string& body);
    std::wstring urlOf(const std::string& name) const;
    // Requests served (begun) so far.
    int requests() const { return requests_; }
    // Stalled deliveries that have sent what they send and now hold.
    int stalls() const { return stalls_; }

private:
    LoopbackServer server_;
    std::atomic<int> requests_{0};
    std::atomic<int> stalls_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
};

} // namespace tesvara::test
