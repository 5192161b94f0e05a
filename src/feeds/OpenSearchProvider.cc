/*
 * Fills the encoded search terms into the provider's URL template and hands the finished address
 * to an RssContentFeed.
 */
#include "feeds/OpenSearchProvider.h"

#include "core/utils/HtmlText.h"
#include "core/utils/Regex.h"
#include "feeds/RssContentFeed.h"

#include <boost/make_shared.hpp>

namespace tesvara {

OpenSearchProvider::OpenSearchProvider(int id, const std::wstring& name, const BitmapSlice& icon,
                                       const std::wstring& queryTemplate)
    : SearchProvider(id, name, icon, queryTemplate)
{
}

OpenSearchProvider::~OpenSearchProvider() {}

std::wstring OpenSearchProvider::searchUrl(const std::wstring& terms) const
{
    static const Regex searchTerms(L"\\{searchTerms\\}");
    // The lazy match stops at the first closing brace, so "?q={searchTerms}&n={count?}&l=en" with
    // the term "cats" becomes "?q=cats&n=&l=en"; a greedy one could swallow the text between two
    // parameters.
    static const Regex anyParameter(L"\\{.*?\\}");
    // The encoded terms hold no braces, so the second pass leaves them.
    const std::wstring filled = searchTerms.replace(queryTemplate(), urlEncode(terms));
    return anyParameter.replace(filled, std::wstring());
}

boost::shared_ptr<ContentFeed> OpenSearchProvider::createFeed(const std::wstring& terms)
{
    return boost::make_shared<RssContentFeed>(searchUrl(terms));
}

} // namespace tesvara
