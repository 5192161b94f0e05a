/*
 * Defines the host texts and the pairs of domain and channel that the photo test looks for as
 * substrings.
 */
#include "sites/FotoCommunitySiteData.h"

namespace tesvara {

const wchar_t* const FotoCommunitySiteData::mainHost = L"www.fotocommunity.com";
const wchar_t* const FotoCommunitySiteData::imageHostFragment = L"img.fotocommunity.";
// The size 5 stands here and in the declaration, so adding a row means changing both.
const FotoCommunitySiteData::ExcludedChannel FotoCommunitySiteData::excludedChannels[5] = {
    {L"fotocommunity.com", L"/channel/51"}, {L"fotocommunity.it", L"/channel/51"},
    {L"fotocommunity.es", L"/channel/51"},  {L"fotocommunity.fr", L"/channel/51"},
    {L"fotocommunity.de", L"/channel/8"},
};

} // namespace tesvara
