#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;

// One image or video of a feed: typed properties under wide-string keys
// ("id", "title", "description", "weblink", "mimeType", "thumbnailUrls",
// "hiResContentUrls", "midResContentUrls", "hiResMeta", "feedUri",
// "onClickFeedUrl", "attachmentId", "roleType", "contentType",
// "contentSource"), each with a load state. Always held by a shared pointer.
//
// Items are used on the program's thread; a page parser may build new ones on
// a loader's thread before handing them over.
class ContentItem {
public:
    // Load state of a key.
    enum PropertyState {
        Present = 0,
        // Requested from the feed and not yet set.
        Loading = 1,
        // Never set, or its load was withdrawn.
        Unknown = 3,
    };

    // The feed passes its own weak reference; empty for items made elsewhere.
    explicit ContentItem(const boost::weak_ptr<ContentFeed>& feed);
    virtual ~ContentItem();

    bool hasString(const std::wstring& key) const;
    // Absent keys read as a shared empty value; reading creates nothing.
    const std::wstring& getString(const std::wstring& key) const;
    const std::vector<std::wstring>& getStringList(const std::wstring& key) const;
    int getInt(const std::wstring& key) const;

    // Each setter stores the value and marks the key present.
    void setString(const std::wstring& key, const std::wstring& value);
    void setInt(const std::wstring& key, int value);
    void setStringList(const std::wstring& key, const std::vector<std::wstring>& values);
    // Appends to the list, creating it when absent.
    void appendString(const std::wstring& key, const std::wstring& value);

    // Unknown for a key without a state.
    int propertyState(const std::wstring& key) const;
    void setPropertyState(const std::wstring& key, int state);

    // Empty once the feed has gone.
    boost::shared_ptr<ContentFeed> feed() const;

private:
    boost::weak_ptr<ContentFeed> feed_;
    std::map<std::wstring, int> states_;
    std::map<std::wstring, std::wstring> strings_;
    std::map<std::wstring, std::vector<std::wstring>> stringLists_;
    std::map<std::wstring, int> integers_;
};

} // namespace tesvara
