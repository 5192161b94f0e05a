// feed-dump [--peak] FILE-OR-URL: reads a feed document through the
// syndication feed exactly as the viewer would (every page it links, parsed on
// the loader's thread and stored on the program's thread) and prints one JSON
// object per item, then a line with the item count or the failure. With
// --peak, a last line "peak_kB N" on standard error gives the process's peak
// resident memory since it started this program (what a parent's wait
// reports can include the parent's own, taken over at exec).

#include "support/FeedDump.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool peak = argc == 3 && std::strcmp(argv[1], "--peak") == 0;
    if (argc != 2 && !peak) {
        std::cerr << "usage: feed-dump [--peak] FILE-OR-URL" << std::endl;
        return 2;
    }
    const int status = tesvara::test::dumpFeed(argv[argc - 1], std::cout);
    if (peak) {
        std::ifstream memory("/proc/self/status");
        for (std::string line; std::getline(memory, line);)
            if (line.compare(0, 6, "VmHWM:") == 0)
                std::cerr << "peak_kB " << std::stol(line.substr(6)) << std::endl;
    }
    return status;
}
