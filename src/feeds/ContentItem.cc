/*
 * Keeps an item's values in a flat vector that is searched from the front by key. Reads go through
 * find and fall back to shared empty values, so they never add a key; writes go through property,
 * which adds a missing one. A string, a list and a number can sit side by side under one key, each
 * with its own flag, but they share one load state. References handed out point into the vector,
 * so they may dangle once a key is added.
 */
#include "feeds/ContentItem.h"

#include <utility>

namespace tesvara {

namespace {

const std::wstring& emptyString()
{
    // Static, because getString returns a reference that has to outlive the call.
    static const std::wstring empty;
    return empty;
}

const std::vector<std::wstring>& emptyList()
{
    static const std::vector<std::wstring> empty;
    return empty;
}

// The keys items are built with, so storing one copies no text.
constexpr std::wstring_view knownKeys[] = {
    L"id", L"title", L"description", L"weblink", L"mimeType", L"thumbnailUrls", L"hiResContentUrls",
    L"midResContentUrls", L"hiResMeta", L"feedUri", L"onClickFeedUrl", L"attachmentId", L"roleType",
    L"contentType", L"contentSource",
};

// Room for the keys a page parser sets on one item.
const size_t kUsualKeys = 12;

} // namespace

ContentItem::Property::Property(std::wstring_view key)
{
    for (const std::wstring_view known : knownKeys) {
        if (known == key) {
            // Keeps the table's view, not the caller's, whose text may be gone after the call.
            // "title" is stored as a pointer to static text, while a key outside the table is
            // copied into ownKey_.
            knownKey_ = known;
            return;
        }
    }
    ownKey_.assign(key);
}

std::wstring_view ContentItem::Property::key() const
{
    // A null data pointer means the key is owned. That view is made anew on each call: when the
    // vector grows, a short string's characters move with it, and a stored view would be left
    // behind.
    return knownKey_.data() ? knownKey_ : std::wstring_view(ownKey_);
}

ContentItem::ContentItem(const boost::weak_ptr<ContentFeed>& feed) : feed_(feed) {}

ContentItem::~ContentItem() {}

const ContentItem::Property* ContentItem::find(std::wstring_view key) const
{
    for (const Property& entry : properties_)
        if (entry.key() == key)
            return &entry;
    return nullptr;
}

ContentItem::Property& ContentItem::property(std::wstring_view key)
{
    for (Property& entry : properties_)
        if (entry.key() == key)
            return entry;
    // Reserves once, at the first key. Keys beyond the reserved room can make the vector grow and
    // move every entry.
    if (properties_.empty())
        properties_.reserve(kUsualKeys);
    properties_.emplace_back(key);
    return properties_.back();
}

bool ContentItem::hasString(std::wstring_view key) const
{
    const Property* found = find(key);
    return found && found->hasString;
}

const std::wstring& ContentItem::getString(std::wstring_view key) const
{
    const Property* found = find(key);
    return found && found->hasString ? found->string : emptyString();
}

const std::vector<std::wstring>& ContentItem::getStringList(std::wstring_view key) const
{
    const Property* found = find(key);
    // Tests the flag, not just the entry: a key that holds only a string or a state reads as an
    // empty list.
    return found && found->hasList ? found->list : emptyList();
}

int ContentItem::getInt(std::wstring_view key) const
{
    const Property* found = find(key);
    return found && found->hasInt ? found->integer : 0;
}

// The const overloads copy first: the value may be the item's own, which
// adding a key could move.
void ContentItem::setString(std::wstring_view key, const std::wstring& value)
{
    setString(key, std::wstring(value));
}

void ContentItem::setString(std::wstring_view key, std::wstring&& value)
{
    Property& entry = property(key);
    entry.string = std::move(value);
    entry.hasString = true;
    entry.state = Present;
}

void ContentItem::setInt(std::wstring_view key, int value)
{
    Property& entry = property(key);
    entry.integer = value;
    entry.hasInt = true;
    entry.state = Present;
}

void ContentItem::setStringList(std::wstring_view key, const std::vector<std::wstring>& values)
{
    setStringList(key, std::vector<std::wstring>(values));
}

void ContentItem::setStringList(std::wstring_view key, std::vector<std::wstring>&& values)
{
    Property& entry = property(key);
    entry.list = std::move(values);
    entry.hasList = true;
    entry.state = Present;
}

void ContentItem::appendString(std::wstring_view key, const std::wstring& value)
{
    appendString(key, std::wstring(value));
}

void ContentItem::appendString(std::wstring_view key, std::wstring&& value)
{
    // Appending "a" and then "b" to a new key gives a list of two, and the key already counts as
    // present after "a".
    Property& entry = property(key);
    entry.list.push_back(std::move(value));
    entry.hasList = true;
    entry.state = Present;
}

int ContentItem::propertyState(std::wstring_view key) const
{
    const Property* found = find(key);
    return found ? found->state : Unknown;
}

void ContentItem::setPropertyState(std::wstring_view key, int state)
{
    // Adds the key if needed but touches no value. A new key marked Loading still reads as empty,
    // and one set back to Unknown keeps what it held.
    property(key).state = state;
}

boost::shared_ptr<ContentFeed> ContentItem::feed() const
{
    return feed_.lock();
}

} // namespace tesvara
