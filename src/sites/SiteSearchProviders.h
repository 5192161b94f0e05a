#pragma once

#include "feeds/SearchProvider.h"

namespace tesvara {

// A site's own search: the terms, URL-encoded, end the address of the site's
// result page, and the result page is read by the site's adapter.
class SiteSearchProvider : public SearchProvider {
public:
    // `urlPrefix` is the result page's address up to the terms.
    SiteSearchProvider(int id, const std::wstring& name, const char* iconKey, const std::wstring& urlPrefix);
    ~SiteSearchProvider() override;

    std::wstring searchUrl(const std::wstring& terms) const;

private:
    std::wstring urlPrefix_;
};

class GoogleSearchProvider : public SiteSearchProvider {
public:
    GoogleSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

class YahooSearchProvider : public SiteSearchProvider {
public:
    YahooSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

class YouTubeSearchProvider : public SiteSearchProvider {
public:
    YouTubeSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

class FlickrSearchProvider : public SiteSearchProvider {
public:
    FlickrSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

class PhotobucketSearchProvider : public SiteSearchProvider {
public:
    PhotobucketSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

class DeviantArtSearchProvider : public SiteSearchProvider {
public:
    DeviantArtSearchProvider();
    boost::shared_ptr<ContentFeed> createFeed(const std::wstring& terms) override;
};

} // namespace tesvara
