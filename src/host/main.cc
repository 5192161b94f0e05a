// tesvara-host: the stand-in browser. See TesvaraHost.h.

#include "host/HostOptions.h"
#include "host/TesvaraHost.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace tesvara::host;
    HostOptions options;
    std::string error;
    if (!options.parse(argc, argv, error)) {
        std::fprintf(stderr, "tesvara-host: %s\n%s", error.c_str(), HostOptions::usage());
        return TesvaraHost::Usage;
    }
    if (options.help) {
        std::fputs(HostOptions::usage(), stdout);
        return TesvaraHost::Ok;
    }
    TesvaraHost::prepareEnvironment(options);
    const int status = TesvaraHost().run(options);
    // The module's program thread runs until the process ends; the process
    // ends without tearing down what that thread may still be using.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
