#include "feeds/DownloadPartner.h"

#include "core/utils/Storage.h"
#include "core/utils/ThreadQueue.h"
#include "core/utils/Url.h"
#include "core/utils/logging/LogStatement.h"
#include "feeds/OpenSearchProvider.h"
#include "feeds/SearchProviders.h"

namespace tesvara {

namespace {

const wchar_t* const prefsTable = L"Prefs";
const wchar_t* const partnerGroup = L"DownloadPartner";
const wchar_t* const idKey = L"dlpId";
const wchar_t* const openSearchKey = L"dlpOpenSearch";

} // namespace

DownloadPartner* DownloadPartner::instance()
{
    static DownloadPartner* partner = new DownloadPartner;
    return partner;
}

DownloadPartner::DownloadPartner()
{
    std::wstring value;
    if (Storage::getInstance()->getValue(prefsTable, partnerGroup, idKey, value))
        id_ = value;
}

DownloadPartner::~DownloadPartner()
{
    if (loader_) {
        loader_->setListener(nullptr);
        delete loader_;
    }
}

bool DownloadPartner::storedOpenSearchUrl(std::wstring& url) const
{
    // The address comes from a server's reply: only a web address counts.
    return Storage::getInstance()->getValue(prefsTable, partnerGroup, openSearchKey, url) && isWebUrl(url);
}

bool DownloadPartner::hasOpenSearch() const
{
    std::wstring url;
    return !id_.empty() && storedOpenSearchUrl(url);
}

void DownloadPartner::loadOpenSearch()
{
    std::wstring url;
    if (id_.empty() || !storedOpenSearchUrl(url))
        return;
    if (loader_) {
        loader_->setListener(nullptr);
        delete loader_;
        loader_ = nullptr;
    }
    loader_ = new OpenSearchLoader(url);
    loader_->setListener(this);
}

void DownloadPartner::setOpenSearchUrl(const std::wstring& url)
{
    // The address comes from a server's reply and is fetched later: only a
    // web address is kept, and a refused one leaves the stored one as it is.
    if (!isWebUrl(url)) {
        TLOG_ERROR << "DownloadPartner: OpenSearch address refused: " << url;
        return;
    }
    Storage::getInstance()->setValue(prefsTable, partnerGroup, openSearchKey, url);
    loadOpenSearch();
}

void DownloadPartner::setId(const std::wstring& id)
{
    if (id == id_)
        return;
    Storage::getInstance()->setValue(prefsTable, partnerGroup, idKey, id);
    id_ = id;
}

void DownloadPartner::deleteLoaderLater()
{
    OpenSearchLoader* loader = loader_;
    loader_ = nullptr;
    // It is still on the stack of its own report.
    ThreadQueue::getInstance()->post([loader] { delete loader; });
}

void DownloadPartner::openSearchLoaderDone(OpenSearchLoader* loader)
{
    if (loader != loader_)
        return;
    if (loader->state() == OpenSearchLoader::Done) {
        // A partner has one provider: a new description replaces the old one.
        std::unique_ptr<SearchProvider> previous = std::move(provider_);
        provider_.reset(new OpenSearchProvider(providerId, loader->shortName(), BitmapSlice(loader->icon()),
                                               loader->urlTemplate()));
        SearchProviders::instance()->setDefault(provider_.get());
        previous.reset();
        deleteLoaderLater();
    } else if (loader->state() == OpenSearchLoader::Failed) {
        deleteLoaderLater();
    }
}

} // namespace tesvara
