#pragma once

#include "stats/BaseUpdater.h"

#include <string>

namespace tesvara {

// Fetches the activity stream's configuration from the event server and keeps
// what was kept of it (EmConfig::serialize) in the data folder as
// "emConfig.xml", guarded by its digest in the preferences (group
// "EmConfig"), so that it holds across restarts. A cached file is read at
// construction, under the same rules as a reply; the server is asked once a
// minute whether the configuration expired, and only while the viewer is
// hidden.
// Program's thread only.
class ConfigUpdater : public BaseUpdater {
public:
    static ConfigUpdater* instance();

    // Reads the cached file when there is one. The system uses instance();
    // tests make their own.
    ConfigUpdater();

    void start() override {}

    const std::wstring& cachePath() const { return cachePath_; }
    // The configuration's address on the event server; empty when no event
    // server is set.
    static std::wstring endpoint();

protected:
    void update() override;
    void onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                   const std::vector<char>& body) override;
    void onFailure(const std::wstring& text) override;

private:
    double lastTry_ = 0;
    bool loadingFromCache_ = false;
    std::wstring cachePath_;
    std::wstring cacheUrl_;
};

} // namespace tesvara
