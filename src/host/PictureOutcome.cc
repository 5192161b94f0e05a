/*
 * Judges by difference: the constructor notes how many pictures were read so far and marks the
 * picture log, and the queries look at what came later. The count is kept here, the mark in the
 * log.
 */
#include "host/PictureOutcome.h"

#include "host/OneLine.h"
#include "platform/shim/image/Image.h"
#include "platform/shim/image/PictureLog.h"

namespace tesvara::host {

PictureOutcome::PictureOutcome() : readBefore_(shim::Image::readFromMemoryCount())
{
    shim::PictureLog::mark();
}

bool PictureOutcome::gotPicture() const
{
    return shim::Image::readFromMemoryCount() != readBefore_;
}

std::string PictureOutcome::loadFailure(const std::string& what) const
{
    // Looks at failures alone; whether any picture was read is gotPicture's answer.
    if (shim::PictureLog::failuresSinceMark() == 0)
        return std::string();
    // One line, whatever the address holds.
    return "none of the " + what + "'s pictures could be loaded; the first: " +
           oneLine(shim::PictureLog::firstFailureSinceMark());
}

} // namespace tesvara::host
