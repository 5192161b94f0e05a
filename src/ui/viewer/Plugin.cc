#include "ui/viewer/Plugin.h"

namespace tesvara {

Plugin* Plugin::instance()
{
    static Plugin* plugin = new Plugin();
    return plugin;
}

void Plugin::elementLeft(WebPage* page)
{
    if (page == hoveredPage_)
        hoveredPage_ = nullptr;
}

} // namespace tesvara
