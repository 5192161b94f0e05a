#pragma once

// Puts a test's handler into a place of the handler registry for the life of
// the object, then gives the place back to the handler that held it (every
// site place holds a real adapter).

#include "feeds/WebPageHandler.h"

namespace tesvara::test {

class ScopedHandlerPlace {
public:
    ScopedHandlerPlace(WebPageHandler::Place place, WebPageHandler* handler)
        : place_(place), previous_(WebPageHandler::replaceInRegistry(place, handler))
    {
    }
    ~ScopedHandlerPlace() { WebPageHandler::replaceInRegistry(place_, previous_); }
    ScopedHandlerPlace(const ScopedHandlerPlace&) = delete;
    ScopedHandlerPlace& operator=(const ScopedHandlerPlace&) = delete;

private:
    WebPageHandler::Place place_;
    WebPageHandler* previous_;
};

} // namespace tesvara::test
