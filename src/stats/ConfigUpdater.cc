/*
 * Keeps the configuration in EmConfig current from two sources: a cached file read once at
 * construction, and the event server, asked from the timer. Both replies arrive in the same
 * onSuccess, where loadingFromCache_ tells them apart: a cached text must match the stored digest,
 * while a server reply is parsed, serialized and cached anew. A failure of either empties both the
 * preference keys and the configuration.
 */
#include "stats/ConfigUpdater.h"

#include "core/utils/AppData.h"
#include "core/utils/Digest.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "stats/EmConfig.h"
#include "stats/ReportServers.h"

#include <boost/lexical_cast.hpp>

#include <filesystem>
#include <iomanip>
#include <sstream>

namespace tesvara {

namespace {

const wchar_t* const kGroup = L"EmConfig";

void storeCacheKeys(const std::wstring& file, const std::wstring& hash, const std::wstring& loadTime)
{
    Storage* storage = Storage::getInstance();
    storage->setValue(L"Prefs", kGroup, L"XmlFile", file);
    storage->setValue(L"Prefs", kGroup, L"XmlFileHash", hash);
    storage->setValue(L"Prefs", kGroup, L"LoadTime", loadTime);
}

} // namespace

ConfigUpdater* ConfigUpdater::instance()
{
    static ConfigUpdater* updater = new ConfigUpdater;
    return updater;
}

std::wstring ConfigUpdater::endpoint()
{
    return ReportServers::eventServer(L"/emberlin/config/" + Storage::getInstance()->getInstanceId());
}

ConfigUpdater::ConfigUpdater() : BaseUpdater(60)
{
    cachePath_ = AppData::getInstance()->getFilePath(L"emConfig.xml");
    cacheUrl_ = pathToUrl(cachePath_);
    std::error_code error;
    if (!cachePath_.empty() && std::filesystem::is_regular_file(toUtf8(cachePath_), error)) {
        loadingFromCache_ = true;
        sendLocalFileGet(cacheUrl_);
    }
}

void ConfigUpdater::update()
{
    // No event server: the cached configuration, if any, is all there is.
    const std::wstring url = endpoint();
    if (url.empty())
        return;
    const double now = currentTimeSeconds();
    // With a duration of 7200, a configuration loaded 5000 seconds ago is kept; at 8000 seconds it
    // is due, unless the last try was less than an hour ago. A missing or unreadable LoadTime
    // leaves this true.
    bool due = true;
    std::wstring stored;
    if (Storage::getInstance()->getValue(L"Prefs", kGroup, L"LoadTime", stored)) {
        try {
            const double age = now - boost::lexical_cast<double>(stored);
            if (EmConfig::instance()->duration() > age || now - lastTry_ < 3600)
                due = false;
        } catch (const boost::bad_lexical_cast&) {
        }
    }
    // One flag serves both kinds of request, so nothing new may start while one is pending:
    // clearing it during the cache read would let that text pass as a server reply.
    if (pendingCount() == 0 && !isViewerVisible() && due) {
        lastTry_ = now;
        loadingFromCache_ = false;
        sendGet(url);
    }
}

void ConfigUpdater::onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                              const std::vector<char>&)
{
    EmConfig* config = EmConfig::instance();
    if (loadingFromCache_) {
        std::wstring hash;
        Storage::getInstance()->getValue(L"Prefs", kGroup, L"XmlFileHash", hash);
        if (!equalsIgnoreCase(sha256Hex(text), hash)) {
            onFailure(text);
            return;
        }
        // LoadTime stays as stored, so the age still counts from the download and not from this
        // start.
        config->parse(root);
        return;
    }
    // The cache holds what was kept of the reply, so that a filter refused
    // once is not read again at every start.
    config->parse(root);
    const std::wstring kept = config->serialize();
    std::ostringstream loadTime;
    // The default six digits would turn 1700000123 into 1.7e+09 and lose the seconds.
    loadTime << std::setprecision(17) << currentTimeSeconds();
    storeCacheKeys(cachePath_, sha256Hex(kept), fromUtf8(loadTime.str()));
    writeTextFile(cachePath_, kept);
}

void ConfigUpdater::onFailure(const std::wstring&)
{
    storeCacheKeys(std::wstring(), std::wstring(), std::wstring());
    EmConfig::instance()->parse(boost::shared_ptr<DomNode>());
}

} // namespace tesvara
