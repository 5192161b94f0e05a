#pragma once

// What a program's feeds found when they tried their first pages: each try
// that ends is noted here by the feed's address, with the cause of a failure
// in the words the program shows its user, and so is a feed the program told
// its user holds nothing it can show. A driver of the program (the
// stand-in browser) tells its own user what became of a feed from these,
// without a load of its own that would cost time and could find otherwise.
// Any thread.

#include <string>

namespace tesvara::shim {

class FeedLog {
public:
    // A try of the feed's first page ended: `cause` is why it failed, one
    // sentence ("No answer from the server (refused)."), or empty when the
    // page was read (whatever it held). Both UTF-8.
    static void noteTry(const std::string& feedUrl, const std::string& cause);

    // The program told its user that the feed (UTF-8) holds nothing it can
    // show.
    static void noteShownEmpty(const std::string& feedUrl);

    // Forgets everything noted so far.
    static void mark();
    // Whether a try of the feed ended since the mark; `cause` gets the
    // latest one's (empty when it was read).
    static bool latestTry(const std::string& feedUrl, std::string& cause);
    // Whether the program told of a feed, since the mark, that it holds
    // nothing to show.
    static bool shownEmptySinceMark();
};

} // namespace tesvara::shim
