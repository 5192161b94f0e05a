#pragma once

#include "feeds/SearchProvider.h"

namespace tesvara {

// A provider built on an OpenSearch URL template: the terms go where
// "{searchTerms}" stands, every other braced parameter is left out, and the
// result is read as a syndication feed. Program's thread only.
class OpenSearchProvider : public SearchProvider {
public:
    OpenSearchProvider(int id, const std::wstring& name, const BitmapSlice& icon, const std::wstring& queryTemplate);
    ~OpenSearchProvider() override;

    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
    // The URL the terms give.
    std::wstring searchUrl(const std::wstring& terms) const;
};

} // namespace tesvara
