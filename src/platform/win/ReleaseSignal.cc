/*
 * Wraps a kernel event: create makes it, set signals it, and the destructor closes it once the
 * last shared owner lets go.
 */
#include "platform/win/ReleaseSignal.h"

namespace tesvara {

boost::shared_ptr<ReleaseSignal> ReleaseSignal::create()
{
    const shim::HANDLE event = shim::CreateEventW(false, false);
    if (!event)
        return boost::shared_ptr<ReleaseSignal>();
    // The constructor is private, so make_shared could not reach it.
    return boost::shared_ptr<ReleaseSignal>(new ReleaseSignal(event));
}

ReleaseSignal::~ReleaseSignal()
{
    shim::CloseHandle(event_);
}

void ReleaseSignal::set()
{
    shim::SetEvent(event_);
}

} // namespace tesvara
