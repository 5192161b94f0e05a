// feed-dump [--peak] FILE-OR-URL: reads a feed document through the
// syndication feed exactly as the viewer would (every page it links, parsed on
// the loader's thread and stored on the program's thread) and prints one JSON
// object per item, then a line with the item count or the failure. With
// --peak, a last line "peak_kB N" on standard error gives the process's peak
// resident memory since it started this program (what a parent's wait
// reports can include the parent's own, taken over at exec).

#include "support/FeedDump.h"
#include "support/ProcessMemory.h"

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    const bool peak = argc == 3 && std::strcmp(argv[1], "--peak") == 0;
    if (argc != 2 && !peak) {
        std::cerr << "usage: feed-dump [--peak] FILE-OR-URL" << std::endl;
        return 2;
    }
    const int status = tesvara::test::dumpFeed(argv[argc - 1], std::cout);
    if (peak)
        std::cerr << "peak_kB " << (tesvara::test::processStatusBytes("VmHWM") >> 10) << std::endl;
    return status;
}
