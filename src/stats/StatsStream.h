#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tesvara {

// The user-activity stream: what the user sees and does on the wall, as
// ready-made XML elements stamped in milliseconds, buffered until the next
// upload. Items are named by small ids defined in the same upload (the first
// show of an item writes its definition). What is recorded at all is decided
// by the sampling entry that the stream configuration chose for the current
// feed. Program's thread only.
class StatsStream {
public:
    enum Kind { KindNone = 0, KindContent = 1, KindAd = 2 };

    static StatsStream* instance();

    StatsStream() {}
    virtual ~StatsStream() {}
    StatsStream(const StatsStream&) = delete;
    StatsStream& operator=(const StatsStream&) = delete;

    void logStartWall(const std::wstring& feedUri);
    void logEndWall();
    // An item came into the wall's view, or left it.
    void logShow(const std::wstring& key, int row, int column, const std::wstring& mimeType,
                 const std::wstring& linkUri, bool isAd);
    void logHide(const std::wstring& key);
    void logMouseIn(const std::wstring& key);
    void logMouseOut(const std::wstring& key);
    void logSelect(const std::wstring& key, const std::wstring& mode);
    void logDeselect(const std::wstring& key);
    void logFullScreen(const std::wstring& key);
    void logReturnToWall(const std::wstring& key);
    void logFollowLink(const std::wstring& key);
    void logValue(const std::wstring& key, const std::wstring& hash);

    // The key's id, given on first sight (isNew tells).
    int idFor(const std::wstring& key, bool* isNew = nullptr);
    std::wstring idString(const std::wstring& key, bool* isNew = nullptr);
    // False when the key has no id.
    bool setKind(const std::wstring& key, int kind);
    // KindNone for a key without id.
    int kindOf(const std::wstring& key) const;

    void append(const std::wstring& event);
    int eventCount() const { return static_cast<int>(events_.size()); }
    // Seconds since the oldest buffered event; 0 when empty.
    double bufferedAge() const;
    const std::vector<std::wstring>& events() const { return events_; }
    void clear();
    // The current time in whole milliseconds since 1970.
    static std::wstring timestamp();
    // The upload document of the buffered events.
    std::wstring serialize() const;

    // "FLASH", "VIDEO", "IMAGE" or "UNKNOWN".
    static std::wstring mediaTypeName(const std::wstring& mimeType);

    // Set by the controller's searches: the mode of the wall events.
    void setModes(const std::wstring& startWallMode, const std::wstring& endWallMode);
    const std::wstring& startWallMode() const { return startWallMode_; }
    const std::wstring& endWallMode() const { return endWallMode_; }

    // While on, every call of the viewer is also kept as one plain line
    // ("select key WALL"), whether or not it is recorded, so that tests of
    // the viewer see its calls without a configuration.
    void recordCallsForTesting(bool on);
    const std::vector<std::wstring>& callsForTesting() const { return calls_; }
    void clearCallsForTesting() { calls_.clear(); }

private:
    typedef std::map<std::wstring, std::wstring> Attributes;

    void appendElement(const char* name, Attributes attributes);
    // An event of a known key whose class is chosen by the key's kind.
    void logByKind(const char* name, const std::wstring& key, Attributes attributes = Attributes());
    void recordCall(const std::wstring& line);

    int nextId_ = 0;
    double oldestEventTime_ = -1;
    std::map<std::wstring, int> ids_;
    std::map<int, int> kinds_;
    std::wstring startWallMode_;
    std::wstring endWallMode_;
    std::vector<std::wstring> events_;

    bool recordingCalls_ = false;
    std::vector<std::wstring> calls_;
};

} // namespace tesvara
