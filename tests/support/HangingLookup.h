#pragma once

// A program started with hangingLookupEnvironment() looks names up through
// tests/tools/hanging-lookup.cc: a name under ".hang.test" never resolves,
// loopback names and numeric addresses resolve, and every other name is
// unknown, so that nothing beyond this machine is ever reached. The lookups
// of hanging names are noted in `lookups`, a line each, as they begin.
//
//   const std::string lookups = home.file("lookups");
//   auto environment = hangingLookupEnvironment(lookups);
//   ... fetch "http://frame.hang.test/" in a program run with it ...
//   EXPECT_TRUE(waitForHangingLookup(lookups, 60));

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace tesvara::test {

inline std::map<std::string, std::string> hangingLookupEnvironment(const std::string& lookups)
{
    std::map<std::string, std::string> environment = {{"LD_PRELOAD", TESVARA_HANGING_LOOKUP_LIBRARY},
                                                      {"TESVARA_LOOKUPS_FILE", lookups}};
#if defined(__SANITIZE_ADDRESS__)
    // The library comes before the sanitizer's runtime, which would refuse
    // to start.
    const char* options = std::getenv("ASAN_OPTIONS");
    environment["ASAN_OPTIONS"] = std::string(options ? options : "") + (options && *options ? ":" : "")
                                  + "verify_asan_link_order=0";
#endif
    return environment;
}

// Waits, up to the time, until a lookup of a hanging name has begun.
inline bool waitForHangingLookup(const std::string& lookups, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::ifstream in(lookups);
        std::string line;
        if (std::getline(in, line) && !line.empty())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace tesvara::test
