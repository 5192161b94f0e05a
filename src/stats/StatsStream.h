#pragma once

#include <string>
#include <vector>

namespace tesvara {

// The user-activity stream, in its least form: the events it is given, each
// as one line of text ("select id WALL"), kept in memory and sent nowhere.
// Program's thread only.
class StatsStream {
public:
    static StatsStream* instance();

    void logStartWall(const std::wstring& feedUri);
    void logEndWall();
    void logSelect(const std::wstring& id, const std::wstring& mode);
    void logDeselect(const std::wstring& id);
    void logFollowLink(const std::wstring& id);
    void logFullScreen(const std::wstring& id);
    void logReturnToWall(const std::wstring& id);

    const std::vector<std::wstring>& events() const { return events_; }
    void clearEvents() { events_.clear(); }

private:
    StatsStream() {}

    std::vector<std::wstring> events_;
};

} // namespace tesvara
