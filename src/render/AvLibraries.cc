/*
 * Silences the logging of the video libraries for the whole process.
 */
#include "render/AvLibraries.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tesvara {

void initAvLibraries()
{
    av_log_set_level(AV_LOG_QUIET);
}

} // namespace tesvara
