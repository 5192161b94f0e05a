/*
 * Holds the developer configuration as an immutable map behind a shared pointer. Loading parses a
 * file, builds a new map and swaps the pointer under the mutex; readers copy the pointer and
 * search without the lock. The typed getters build on the text lookup, and each load ends with the
 * logging set-up.
 */
#include "core/utils/ConfigManager.h"

#include "core/utils/DomDocument.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/TextUtils.h"
#include "core/utils/logging/LogManager.h"

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include <cstdlib>
#include <mutex>

namespace tesvara {

// Safe for simultaneous first calls from several threads. The object is never deleted, so late
// callers at process exit still find it.
ConfigManager* ConfigManager::getInstance()
{
    static ConfigManager* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { instance = new ConfigManager(); });
    return instance;
}

ConfigManager::ConfigManager() : domains_(boost::make_shared<Domains>()) {}

// The lock covers just the pointer copy; the caller's copy keeps that map alive even if
// applyConfig replaces it meanwhile.
boost::shared_ptr<const ConfigManager::Domains> ConfigManager::snapshot()
{
    boost::mutex::scoped_lock lock(mutex_);
    return domains_;
}

std::wstring ConfigManager::get(const std::wstring& domain, const std::wstring& key,
                                const std::wstring& defaultValue)
{
    const boost::shared_ptr<const Domains> domains = snapshot();
    const auto keys = domains->find(domain);
    if (keys == domains->end())
        return defaultValue;
    const auto value = keys->second.find(key);
    return value == keys->second.end() ? defaultValue : value->second;
}

bool ConfigManager::getBool(const std::wstring& domain, const std::wstring& key, bool defaultValue)
{
    const std::wstring value = get(domain, key, std::wstring());
    if (value.empty())
        return defaultValue;
    // Any other text, such as "1" or "yes", gives false and not the default.
    return equalsIgnoreCase(value, L"true");
}

double ConfigManager::getDouble(const std::wstring& domain, const std::wstring& key, double defaultValue)
{
    const std::wstring value = get(domain, key, std::wstring());
    if (value.empty())
        return defaultValue;
    try {
        // The cast takes the whole text or throws: "2.5" gives 2.5, "2.5s" the default.
        return boost::lexical_cast<double>(value);
    } catch (const boost::bad_lexical_cast&) {
        return defaultValue;
    }
}

void ConfigManager::fetchConfig()
{
    // The file beside the module.
    const std::wstring folder = getModuleFolder();
    // An empty folder would otherwise turn into "/config.xml", which passes the absolute path
    // check.
    if (folder.empty())
        return;
    fetchConfigFile(folder + L"/config.xml");
}

void ConfigManager::fetchConfigFile(const std::wstring& path)
{
    // Without an absolute path the configuration stays empty and logging is
    // never set up (the logger keeps a bounded backlog).
    if (path.empty() || path.front() != L'/')
        return;
    // A local file, read there and then: whatever the start runs after this
    // (the welcome report, the updaters, the pages) sees the configuration.
    applyConfig(readXmlFile(path));
}

void ConfigManager::applyConfig(const boost::shared_ptr<DomDocument>& document)
{
    const boost::shared_ptr<DomNode> root = document ? document->documentElement() : boost::shared_ptr<DomNode>();
    if (root && root->tagName() == L"Tesvara") {
        const auto domains = boost::make_shared<Domains>();
        // Repeated domain elements merge, and for a repeated key the last one wins. A domain
        // without keys gets no entry.
        for (const boost::shared_ptr<DomNode>& domain : root->children())
            for (const boost::shared_ptr<DomNode>& key : domain->children())
                (*domains)[domain->tagName()][key->tagName()] = key->text();
        boost::mutex::scoped_lock lock(mutex_);
        domains_ = domains;
    }
    // Runs after the swap and outside the lock's scope: the mutex is not recursive, so a
    // configuration read from within init would otherwise deadlock.
    LogManager::init();
}

} // namespace tesvara
