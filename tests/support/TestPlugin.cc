#include "support/TestPlugin.h"

#include <cstdio>
#include <cstdlib>

namespace tesvara::test {

TestPlugin& TestPlugin::published()
{
    // Never deleted: the published plug-in lives as long as the process.
    static TestPlugin* plugin = [] {
        TestPlugin* fresh = new TestPlugin;
        if (publish(fresh) != fresh) {
            std::fprintf(stderr, "TestPlugin: another plug-in was published first\n");
            std::abort();
        }
        return fresh;
    }();
    return *plugin;
}

} // namespace tesvara::test
