/*
 * Keeps a provider's membership in the SearchProviders list equal to its lifetime.
 */
#include "feeds/SearchProvider.h"

#include "feeds/ContentFeed.h"
#include "feeds/SearchProviders.h"

namespace tesvara {

SearchProvider::SearchProvider(int id, const std::wstring& name, const BitmapSlice& icon,
                               const std::wstring& queryTemplate)
    : id_(id), name_(name), icon_(icon), template_(queryTemplate)
{
    // Comes after the fields are set, but a derived class is not yet constructed when the listener
    // hears of it.
    SearchProviders::instance()->add(this);
}

SearchProvider::~SearchProvider()
{
    SearchProviders::instance()->remove(this);
}

boost::shared_ptr<ContentFeed> SearchProvider::createFeed(const std::wstring&)
{
    return boost::shared_ptr<ContentFeed>();
}

} // namespace tesvara
