#pragma once

#include "feeds/ContentFeed.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

// The images of one local folder, listed once when the feed is made. The feed
// is complete from then on: it never pages and loads no properties.
class LocalFileContentFeed : public ContentFeed {
public:
    // The feed of the folder of a "file:" URL, already listed.
    static boost::shared_ptr<LocalFileContentFeed> create(const std::wstring& url);

    explicit LocalFileContentFeed(const std::wstring& url);
    ~LocalFileContentFeed() override;

    // One item per image file of the folder, in the listing's order; a
    // folder that cannot be listed gives none and a load failure. Either way
    // the feed ends complete.
    void loadFolder();
};

// True when the text after the name's last "." is, in any case, one of the
// image extensions the folder feed shows.
bool isImageFileName(const std::wstring& name);

} // namespace tesvara
