#pragma once

#include <string>

namespace tesvara::host {

// What the viewer's own loads of feeds found since a launch or a press of
// the button, as the stand-in layer heard it: the host tells its user that,
// in the viewer's words, and never loads a feed itself to find out.
class FeedOutcome {
public:
    // Starts listening now: tries that ended before do not count.
    FeedOutcome();

    // When the latest try of the feed (its address as the viewer was given
    // it) failed: "could not be loaded: " and the viewer's cause as a
    // clause ("no answer from the server (refused)"). Empty while no try has
    // ended, and when the latest was read.
    std::string failure(const std::string& feedUrl) const;
    // Whether the viewer told its user that a feed holds nothing it can
    // show: the feed road, page or folder then holds no media the viewer
    // recognises, whenever the user leaves.
    bool toldNothingToShow() const;
};

} // namespace tesvara::host
