/*
 * Keeps one process-wide atomic flag that can be switched on but not off: passing 0 changes
 * nothing.
 */
#include "render/SoftwareRendering.h"

#include <atomic>

namespace tesvara {

namespace {

std::atomic<int> softwareRenderingFlag(0);

} // namespace

bool isSoftwareRendering()
{
    return softwareRenderingFlag.load() != 0;
}

void setSoftwareRendering(int value)
{
    if (value)
        softwareRenderingFlag.store(1);
}

} // namespace tesvara
