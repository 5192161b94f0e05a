#pragma once

#include <boost/thread/recursive_mutex.hpp>

namespace tesvara {

// The one process-wide lock: it guards the program's job list, the list of
// marshalled interface streams and the publication of the application
// object. It is held only to add or move out a list entry. Ready before its
// first use from any thread.
boost::recursive_mutex& processLock();

} // namespace tesvara
