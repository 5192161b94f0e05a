#include "platform/ie/ProcessLock.h"

namespace tesvara {

boost::recursive_mutex& processLock()
{
    // Never destroyed: threads may still take it while the process ends.
    static boost::recursive_mutex* lock = new boost::recursive_mutex;
    return *lock;
}

} // namespace tesvara
