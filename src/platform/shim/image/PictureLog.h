#pragma once

// What a program's picture loader could not get: it notes each picture that
// failed (the server's answer, no answer, data that is no picture) here, as
// its decodes are counted by Image::readFromMemoryCount. A driver of the
// program (the stand-in browser) tells from the two a viewer that got none
// of its pictures from one that was given none to show, and names the first
// cause. Any thread.

#include <cstdint>
#include <string>

namespace tesvara::shim {

class PictureLog {
public:
    // The picture's address (UTF-8) and why it could not be had, in words.
    static void noteFailure(const std::string& url, const std::string& cause);

    // Starts a new count: the failures noted from now on.
    static void mark();
    static uint64_t failuresSinceMark();
    // "URL: cause" of the first failure since the mark, the address as
    // ShownAddress.h shows it; empty when none.
    static std::string firstFailureSinceMark();
};

} // namespace tesvara::shim
