#pragma once

#include "feeds/OpenSearchLoader.h"

#include <memory>
#include <string>

namespace tesvara {

class SearchProvider;

// The download partner: its id and the address of its OpenSearch
// description, kept in the preferences (group "DownloadPartner"). Once both
// are known its description is loaded, and its provider joins the search
// list as the default. One per process, kept until the process ends.
// Program's thread only.
class DownloadPartner : public OpenSearchLoader::OpenSearchLoaderListener {
public:
    // The partner provider's id.
    static const int providerId = 9;

    // On first use reads the stored id.
    static DownloadPartner* instance();

    void openSearchLoaderDone(OpenSearchLoader* loader) override;
    virtual ~DownloadPartner();

    const std::wstring& id() const { return id_; }
    // An id, and a stored description address that is a web address.
    bool hasOpenSearch() const;
    // Replaces a running load (which then never reports) with a new one on
    // the stored address; nothing without hasOpenSearch.
    void loadOpenSearch();
    // Stores the address, then loads; anything but an http or https address
    // is refused (logged), keeping the stored one.
    void setOpenSearchUrl(const std::wstring& url);
    // Stores a new id; an equal one writes nothing.
    void setId(const std::wstring& id);

    OpenSearchLoader* loaderForTesting() const { return loader_; }
    SearchProvider* provider() const { return provider_.get(); }

private:
    DownloadPartner();
    bool storedOpenSearchUrl(std::wstring& url) const;
    void deleteLoaderLater();

    std::wstring id_;
    OpenSearchLoader* loader_ = nullptr;
    std::unique_ptr<SearchProvider> provider_;
};

} // namespace tesvara
