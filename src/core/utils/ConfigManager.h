#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>

#include <map>
#include <string>

namespace tesvara {

class DomDocument;

// The optional developer configuration "config.xml" beside the module:
// domains of keys with text values, read once, first thing at start-up.
// Until it has been read, and without the file, every reader gets its own
// default.
//
// The file's root element is "Tesvara"; each child element is a domain, and
// each child of a domain a key whose text is the value. Names compare
// exactly.
class ConfigManager {
public:
    typedef std::map<std::wstring, std::map<std::wstring, std::wstring>> Domains;

    static ConfigManager* getInstance();

    // Any thread. The stored value (also when empty), else the default.
    std::wstring get(const std::wstring& domain, const std::wstring& key, const std::wstring& defaultValue);
    // A non-empty value is true exactly when it is "true" ignoring case;
    // absent or empty gives the default.
    bool getBool(const std::wstring& domain, const std::wstring& key, bool defaultValue);
    // The whole value read as a number; absent, empty or not a number (white
    // space included) gives the default.
    double getDouble(const std::wstring& domain, const std::wstring& key, double defaultValue);

    // Reads "config.xml" from the module's folder and applies it before it
    // returns. Called once, first thing at start-up.
    void fetchConfig();
    // The same from another file (an absolute path; nothing happens for any
    // other). A missing or unreadable file is applied as no document.
    void fetchConfigFile(const std::wstring& path);

    // Replaces the configuration when the document's root is "Tesvara",
    // keeps it otherwise, and in every case runs the logging set-up.
    void applyConfig(const boost::shared_ptr<DomDocument>& document);

private:
    ConfigManager();
    boost::shared_ptr<const Domains> snapshot();

    boost::mutex mutex_;
    // Replaced whole, never changed in place, so readers on other threads
    // never see it half filled.
    boost::shared_ptr<const Domains> domains_;
};

} // namespace tesvara
