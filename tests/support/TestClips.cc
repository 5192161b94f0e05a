/*
 * Makes named clips with ffmpeg and serves them over HTTP in several ways. A request for a clip
 * goes through clipBytes, which looks in a process-wide cache and on a miss has make run the tool
 * in a shared scratch folder. ClipServer's handlers send those bytes whole or in chunks, or send a
 * body stored earlier with serve. Handlers run on the server's threads, so the counters and the
 * stop flag are atomic and the stored bodies have a mutex.
 */
#include "support/TestClips.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesvara::test {

namespace {

// The mutex covers both the folder and the map, and stays locked while a clip is made, so threads
// asking for the same clip at once run the tool for it only once.
struct ClipCache {
    std::mutex mutex;
    std::unique_ptr<TempDir> folder;
    std::map<std::string, std::string> bytes;
};

ClipCache& cache()
{
    // Never deleted, so threads still running at exit can use it. The TempDir destructor therefore
    // does not run; the folder goes when main removes the test environment that TMPDIR points
    // into.
    static ClipCache* clips = new ClipCache;
    return *clips;
}

std::vector<std::string> lavfiVideo(const std::string& size, const std::string& duration)
{
    return {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + duration};
}

std::vector<std::string> lavfiSound()
{
    return {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"};
}

bool runTool(const std::string& output, std::vector<std::string> arguments)
{
    // -nostdin and -y keep ffmpeg from waiting for an answer: it reads no input and overwrites an
    // existing output without asking.
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(output);
    std::string text;
    const int status = runProgram(command, {}, &text);
    if (status != 0)
        ADD_FAILURE() << "ffmpeg failed (" << status << ") making " << output << ": " << text;
    return status == 0;
}

std::string make(const std::string& name, const TempDir& folder)
{
    const std::string path = folder.file(name);
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> mpeg4 = {"-c:v", "mpeg4", "-pix_fmt", "yuv420p"};
    bool made = false;
    // +faststart puts the index ahead of the media data, so a reader can begin before the whole
    // file has arrived.
    if (name == "av.mp4") {
        made = runTool(path, join(join(join(lavfiVideo("64x48", "1"), lavfiSound()), mpeg4),
                                  {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart", "-shortest"}));
    } else if (name == "v.mp4") {
        made = runTool(path, join(join(lavfiVideo("64x48", "1"), mpeg4), {"-movflags", "+faststart"}));
    } else if (name == "a.mp4") {
        made = runTool(path, join(lavfiSound(), {"-ac", "2", "-c:a", "aac", "-movflags", "+faststart"}));
    } else if (name == "short.mp4") {
        // At 25 pictures a second, 0.04 s is exactly one picture.
        made = runTool(path, join(join(lavfiVideo("64x48", "0.04"), mpeg4), {"-movflags", "+faststart"}));
    } else if (name == "big.mp4") {
        made = runTool(path, join(join(lavfiVideo("640x360", "2"), mpeg4), {"-movflags", "+faststart"}));
    } else if (name == "sizes.ts") {
        // Transport streams can be joined byte by byte. The second part's timestamps start at 0.5
        // s, where the first part ends, so the picture size changes in the middle of one
        // continuous timeline.
        const std::string first = folder.file("first.ts");
        const std::string second = folder.file("second.ts");
        made = runTool(first, join(join(lavfiVideo("64x48", "0.5"), mpeg4), {"-f", "mpegts"}))
            && runTool(second, join(join(lavfiVideo("96x64", "0.5"), mpeg4),
                                    {"-output_ts_offset", "0.5", "-f", "mpegts"}));
        if (made)
            return folder.read("first.ts") + folder.read("second.ts");
    } else if (name == "truncated.mp4") {
        // Without +faststart the index is written last, so the first half of the bytes has media
        // data but no index.
        const std::string whole = folder.file("index-last.mp4");
        made = runTool(whole, join(lavfiVideo("64x48", "1"), mpeg4));
        if (made) {
            const std::string bytes = folder.read("index-last.mp4");
            return bytes.substr(0, bytes.size() / 2);
        }
    } else {
        ADD_FAILURE() << "no clip " << name;
    }
    return made ? folder.read(name) : std::string();
}

} // namespace

std::string clipBytes(const std::string& name)
{
    ClipCache& clips = cache();
    std::lock_guard<std::mutex> lock(clips.mutex);
    auto found = clips.bytes.find(name);
    if (found != clips.bytes.end())
        return found->second;
    if (!clips.folder)
        clips.folder.reset(new TempDir);
    const std::string bytes = make(name, *clips.folder);
    EXPECT_FALSE(bytes.empty()) << name;
    clips.bytes[name] = bytes;
    return bytes;
}

std::string clipFile(const std::string& name)
{
    // clipBytes locks the same non-recursive mutex, so it must return before the lock below is
    // taken. It also makes sure that the scratch folder exists.
    const std::string bytes = clipBytes(name);
    ClipCache& clips = cache();
    std::lock_guard<std::mutex> lock(clips.mutex);
    // The prefix keeps this copy apart from the file ffmpeg wrote under the plain name.
    const std::string path = clips.folder->file("served-" + name);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

ClipServer::ClipServer()
{
    httplib::Server& s = server_.server();
    s.Get(R"(/(length|chunked|slow|stalled|stalledAtHalf)/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        ++requests_;
        const std::string way = req.matches[1];
        const std::string name = req.matches[2];
        if (name == "missing") {
            res.status = 404;
            res.set_content("not here", "text/plain");
            return;
        }
        const std::string bytes = clipBytes(name);
        if (way == "length") {
            res.set_content(bytes, "video/mp4");
            return;
        }
        const size_t piece = way == "chunked" ? 16384 : 2000;
        // The provider is called again and again after the handler has returned, with offset as
        // the count of bytes sent so far, so it holds its own copy of the clip.
        res.set_chunked_content_provider("video/mp4", [this, bytes, way, piece](size_t offset, httplib::DataSink& sink) {
            const size_t stallAt = way == "stalled" ? 1000 : way == "stalledAtHalf" ? bytes.size() / 2 : std::string::npos;
            // Each held delivery is counted once, as it leaves the loop only when the server
            // stops. Returning false then drops the connection without ending the body properly.
            if (offset >= stallAt) {
                ++stalls_;
                while (!stopping_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return false;
            }
            if (offset >= bytes.size()) {
                sink.done();
                return true;
            }
            if (way == "slow")
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // No piece runs past the stall point or the end. A chunked clip of 40,000 bytes goes
            // out as 16,384, 16,384 and 7,232; a stalled one sends 1,000 bytes, and the next call,
            // at offset 1,000, holds.
            const size_t n = std::min(piece, std::min(bytes.size(), stallAt) - offset);
            return sink.write(bytes.data() + offset, n);
        });
    });
    s.Get(R"(/body/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        ++requests_;
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = bodies_.find(req.matches[1]);
        if (found == bodies_.end())
            res.status = 404;
        else
            res.set_content(found->second, "application/octet-stream");
    });
    server_.start();
}

ClipServer::~ClipServer()
{
    // Lets held deliveries leave their loops; without it their threads would never return.
    stopping_ = true;
}

std::wstring ClipServer::url(const std::string& clip, Delivery delivery) const
{
    // Indexed by Delivery, so the order must match the enum, and each word must also appear in the
    // route's pattern.
    static const char* const ways[] = {"length", "chunked", "slow", "stalled", "stalledAtHalf"};
    return fromUtf8(server_.url(std::string("/") + ways[delivery] + "/" + clip));
}

void ClipServer::serve(const std::string& name, const std::string& body)
{
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_[name] = body;
}

std::wstring ClipServer::urlOf(const std::string& name) const
{
    return fromUtf8(server_.url("/body/" + name));
}

} // namespace tesvara::test
