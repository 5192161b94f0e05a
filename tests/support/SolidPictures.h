#pragma once

// A user's own pictures for runs of the whole viewer: a folder of three
// solid pictures (with a file that is none) and a Media RSS feed file beside
// them that names them by "file:" URL, and a look at a snapshot for them.

#include "platform/shim/raster/FramePng.h"
#include "support/ColourCount.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tesvara::test {

inline const Rgba kSolidColours[] = {{220, 40, 40}, {40, 200, 60}, {40, 60, 220}};

// "picture 0.jpg" to "picture 2.jpg" in the folder, and "notes.txt".
inline void writeSolidPictures(const TempDir& folder)
{
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> jpeg = encodeSolidJpeg(200, 150, kSolidColours[i]);
        std::ofstream(folder.file("picture " + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    std::ofstream(folder.file("notes.txt")) << "not a picture";
}

// "my feed.xml" beside the pictures; its path.
inline std::string writeSolidPictureFeed(const TempDir& folder)
{
    std::string items;
    for (int i = 0; i < 3; ++i) {
        const std::string url = "file://" + folder.path() + "/picture%20" + std::to_string(i) + ".jpg";
        items += "<item><title>Picture " + std::to_string(i) + "</title><guid>p" + std::to_string(i) +
                 "</guid><media:content url=\"" + url + "\" type=\"image/jpeg\" width=\"200\" height=\"150\"/>"
                 "<media:thumbnail url=\"" + url + "\"/></item>";
    }
    const std::string path = folder.file("my feed.xml");
    std::ofstream(path) << "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\">"
                           "<channel><title>Mine</title>" + items + "</channel></rss>";
    return path;
}

// Whether the picture (a snapshot, or what the screen shows) shows each of
// the three pictures.
inline ::testing::AssertionResult showsSolidPictures(const shim::FrameBuffer& frame)
{
    for (const Rgba& colour : kSolidColours) {
        const int near = pixelsNear(frame, colour);
        if (near < 500)
            return ::testing::AssertionFailure() << "only " << near << " pixels of colour " << int(colour.r) << ","
                                                 << int(colour.g) << "," << int(colour.b);
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult showsSolidPictures(const std::string& snapshot)
{
    const boost::shared_ptr<shim::FrameBuffer> frame = shim::FramePng::read(snapshot);
    if (!frame)
        return ::testing::AssertionFailure() << "no snapshot at " << snapshot;
    return showsSolidPictures(*frame);
}

} // namespace tesvara::test
