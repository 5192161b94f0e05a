/*
 * Defines the engine's hosts; the shared labels let a thumbnail be recognised without its exact
 * host.
 */
#include "sites/LiveSearchImagesSiteData.h"

namespace tesvara {

const wchar_t* const LiveSearchImagesSiteData::searchHost = L"search.live.com";
const wchar_t* const LiveSearchImagesSiteData::thumbnailHost = L"ts1.images.live.com";
const wchar_t* const LiveSearchImagesSiteData::thumbnailHostLabels = L"images.live";

} // namespace tesvara
