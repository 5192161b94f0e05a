/*
 * Keeps the ordered list of search providers and the default one, and tells a single listener when
 * either changes. The list does not own its entries: a provider's constructor and destructor call
 * add and remove. The first call of instance creates the list and fills it with the built-in
 * providers, which run back through instance to join it.
 */
#include "feeds/SearchProviders.h"

#include "core/utils/ServiceAddress.h"
#include "core/utils/TextUtils.h"
#include "feeds/DownloadPartner.h"
#include "feeds/OpenSearchProvider.h"

#include <algorithm>
#include <cwchar>

namespace tesvara {

const wchar_t* const SearchProviders::smugMugHost = L"www.smugmug.com";
const wchar_t* const SearchProviders::categoryMenuScheme = L"hv.categorymenu:";

std::wstring SearchProviders::categoryMenuAddress()
{
    const std::wstring origin = ServiceAddress::origin(L"SearchProviders", L"CategoryServer");
    // Without an origin the result is empty, so a path alone is not mistaken for an address.
    return origin.empty() ? std::wstring() : origin + L"/public/category.xml";
}

SearchProviders* SearchProviders::instance()
{
    // Published before any provider is made: each asks for the list to join it.
    static SearchProviders* providers = nullptr;
    if (!providers) {
        providers = new SearchProviders;
        providers->addBuiltInProviders();
    }
    return providers;
}

void SearchProviders::addBuiltInProviders()
{
    // Kept, like the list, until the process ends.
    new OpenSearchProvider(10, L"Amazon", getUiPart("un.search.amazon"),
                           std::wstring(categoryMenuScheme) + categoryMenuAddress());
    // Providers join in the order they are made, so moving these lines changes the indexes that at
    // and indexOf work with.
    setDefault(createSiteProvider(1));
    createSiteProvider(4);
    createSiteProvider(2);
    createSiteProvider(3);
    createSiteProvider(7);
    new OpenSearchProvider(5, L"SmugMug", getUiPart("un.search.smugmug"),
                           std::wstring(L"http://") + smugMugHost +
                               L"/hack/feed.mg?Type=search&format=rss200&Data={searchTerms}");
    createSiteProvider(6);

    DownloadPartner* partner = DownloadPartner::instance();
    if (partner->hasOpenSearch())
        partner->loadOpenSearch();
}

SearchProvider* SearchProviders::at(int index) const
{
    // Out-of-range indexes give null, so the -1 that indexOf returns for an unknown provider can
    // be passed in.
    if (index < 0 || index >= size())
        return nullptr;
    return providers_[static_cast<size_t>(index)];
}

int SearchProviders::indexOf(const SearchProvider* provider) const
{
    const auto found = std::find(providers_.begin(), providers_.end(), provider);
    return found == providers_.end() ? -1 : static_cast<int>(found - providers_.begin());
}

void SearchProviders::setDefault(SearchProvider* provider)
{
    // Setting the same default again stays silent.
    if (provider == default_)
        return;
    default_ = provider;
    if (listener_)
        listener_->searchProvidersChanged();
}

void SearchProviders::add(SearchProvider* provider)
{
    providers_.push_back(provider);
    if (listener_)
        listener_->searchProvidersChanged();
}

void SearchProviders::remove(SearchProvider* provider)
{
    const auto found = std::find(providers_.begin(), providers_.end(), provider);
    if (found == providers_.end())
        return;
    // Erased and cleared before the listener is told, so a listener that reads the list back no
    // longer finds the provider. One call covers both changes.
    providers_.erase(found);
    // Never left pointing at a provider that is going away.
    if (default_ == provider)
        default_ = nullptr;
    if (listener_)
        listener_->searchProvidersChanged();
}

bool SearchProviders::categoryMenuUrl(const std::wstring& queryTemplate, std::wstring& url)
{
    if (!startsWithIgnoreCase(queryTemplate, categoryMenuScheme))
        return false;
    // Cuts off the scheme by its length, keeping the rest as written: "hv.categorymenu:" followed
    // by an address gives back that address, and the scheme alone gives an empty URL but still
    // true. On false, url is left unchanged.
    url = queryTemplate.substr(std::wcslen(categoryMenuScheme));
    return true;
}

} // namespace tesvara
