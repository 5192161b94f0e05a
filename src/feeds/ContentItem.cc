#include "feeds/ContentItem.h"

namespace tesvara {

namespace {

const std::wstring& emptyString()
{
    static const std::wstring empty;
    return empty;
}

const std::vector<std::wstring>& emptyList()
{
    static const std::vector<std::wstring> empty;
    return empty;
}

} // namespace

ContentItem::ContentItem(const boost::weak_ptr<ContentFeed>& feed) : feed_(feed) {}

ContentItem::~ContentItem() {}

bool ContentItem::hasString(const std::wstring& key) const
{
    return strings_.find(key) != strings_.end();
}

const std::wstring& ContentItem::getString(const std::wstring& key) const
{
    const auto found = strings_.find(key);
    return found == strings_.end() ? emptyString() : found->second;
}

const std::vector<std::wstring>& ContentItem::getStringList(const std::wstring& key) const
{
    const auto found = stringLists_.find(key);
    return found == stringLists_.end() ? emptyList() : found->second;
}

int ContentItem::getInt(const std::wstring& key) const
{
    const auto found = integers_.find(key);
    return found == integers_.end() ? 0 : found->second;
}

void ContentItem::setString(const std::wstring& key, const std::wstring& value)
{
    strings_[key] = value;
    states_[key] = Present;
}

void ContentItem::setInt(const std::wstring& key, int value)
{
    integers_[key] = value;
    states_[key] = Present;
}

void ContentItem::setStringList(const std::wstring& key, const std::vector<std::wstring>& values)
{
    stringLists_[key] = values;
    states_[key] = Present;
}

void ContentItem::appendString(const std::wstring& key, const std::wstring& value)
{
    stringLists_[key].push_back(value);
    states_[key] = Present;
}

int ContentItem::propertyState(const std::wstring& key) const
{
    const auto found = states_.find(key);
    return found == states_.end() ? Unknown : found->second;
}

void ContentItem::setPropertyState(const std::wstring& key, int state)
{
    states_[key] = state;
}

boost::shared_ptr<ContentFeed> ContentItem::feed() const
{
    return feed_.lock();
}

} // namespace tesvara
