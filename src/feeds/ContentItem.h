#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>
#include <string_view>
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

    bool hasString(std::wstring_view key) const;
    // Absent keys read as a shared empty value; reading creates nothing.
    const std::wstring& getString(std::wstring_view key) const;
    const std::vector<std::wstring>& getStringList(std::wstring_view key) const;
    int getInt(std::wstring_view key) const;

    // Each setter stores the value and marks the key present.
    void setString(std::wstring_view key, const std::wstring& value);
    // Takes the value over without a copy.
    void setString(std::wstring_view key, std::wstring&& value);
    void setInt(std::wstring_view key, int value);
    void setStringList(std::wstring_view key, const std::vector<std::wstring>& values);
    void setStringList(std::wstring_view key, std::vector<std::wstring>&& values);
    // Appends to the list, creating it when absent.
    void appendString(std::wstring_view key, const std::wstring& value);
    void appendString(std::wstring_view key, std::wstring&& value);

    // Unknown for a key without a state.
    int propertyState(std::wstring_view key) const;
    void setPropertyState(std::wstring_view key, int state);

    // Empty once the feed has gone.
    boost::shared_ptr<ContentFeed> feed() const;

private:
    // Everything stored under one key. The string, list and number of a key
    // are separate values, each present only once set.
    class Property {
    public:
        explicit Property(std::wstring_view key);
        std::wstring_view key() const;

        int state = Unknown;
        bool hasString = false;
        bool hasList = false;
        bool hasInt = false;
        int integer = 0;
        std::wstring string;
        std::vector<std::wstring> list;

    private:
        // The well-known keys point at static text; any other key is owned.
        std::wstring_view knownKey_;
        std::wstring ownKey_;
    };

    const Property* find(std::wstring_view key) const;
    // Finds or adds the key's property.
    Property& property(std::wstring_view key);

    boost::weak_ptr<ContentFeed> feed_;
    // An item has a dozen keys or so: a short list searched in turn costs
    // less than a tree of nodes, each with its own copy of the key.
    std::vector<Property> properties_;
};

} // namespace tesvara
