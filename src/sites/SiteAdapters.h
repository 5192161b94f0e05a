#pragma once

#include "feeds/ContentSource.h"
#include "feeds/WebPageHandler.h"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace tesvara {

class ContentFeed;

// The site adapters' rows, kept beside the adapters: their handlers' places
// in the handler registry and the feeds the history rebuilds from a content
// source and URL.

// Puts a new handler of every built adapter into its place.
void fillSiteHandlerPlaces(std::vector<WebPageHandler*>& places);
// A new, empty site feed of that source on the URL; empty for a source that
// is no site's or cannot be rebuilt from a URL.
boost::shared_ptr<ContentFeed> rebuildSiteFeed(ContentSource source, const std::wstring& url);

} // namespace tesvara
