#pragma once

#include "render/BitmapSlice.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

class ContentFeed;

// One way of turning typed terms into a feed: a site search, an OpenSearch
// template or the category-menu entry. A provider joins the process-wide
// list when it is made and leaves it when it is destroyed. Program's thread
// only.
class SearchProvider {
public:
    // The template is empty for the site searches.
    SearchProvider(int id, const std::wstring& name, const BitmapSlice& icon, const std::wstring& queryTemplate);
    virtual ~SearchProvider();
    SearchProvider(const SearchProvider&) = delete;
    SearchProvider& operator=(const SearchProvider&) = delete;

    // The feed of the terms; empty in the base.
    virtual boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms);

    // Also the number the usage statistics keep searches under.
    int id() const { return id_; }
    const std::wstring& name() const { return name_; }
    const BitmapSlice& icon() const { return icon_; }
    const std::wstring& queryTemplate() const { return template_; }

private:
    int id_;
    std::wstring name_;
    BitmapSlice icon_;
    std::wstring template_;
};

} // namespace tesvara
