#pragma once

#include <cstdint>
#include <string>

namespace tesvara::host {

// What the viewer got of its pictures since a launch or a press of the
// button, as the stand-in layer saw it: pictures read, pictures its loader
// could not get, or none asked for at all.
class PictureOutcome {
public:
    // Starts counting now.
    PictureOutcome();

    bool gotPicture() const;
    // When the viewer's loader could not get the pictures of the feed, page
    // or folder (`what`): "none of the WHAT's pictures could be loaded" and
    // the first cause. Empty when it asked for none: the WHAT holds no
    // media the viewer recognises.
    std::string loadFailure(const std::string& what) const;

private:
    uint64_t readBefore_;
};

} // namespace tesvara::host
