// feed-dump FILE-OR-URL: reads a feed document through the syndication feed
// exactly as the viewer would (every page it links, parsed on the loader's
// thread and stored on the program's thread) and prints one JSON object per
// item, then a line with the item count or the failure.

#include "support/FeedDump.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: feed-dump FILE-OR-URL" << std::endl;
        return 2;
    }
    return tesvara::test::dumpFeed(argv[1], std::cout);
}
