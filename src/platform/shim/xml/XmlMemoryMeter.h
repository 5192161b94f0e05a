#pragma once

// What libxml2 holds on the heap for one parse: every block it allocates or
// frees on the parsing thread while a meter runs there (the tree, the
// dictionary of names, the DTD's tables, its copy of the input, buffers) is
// counted at the size the allocator gave it. The library's allocation
// functions are routed through here once, before its first use; they count
// only where a meter runs.
//
// A meter counts from its construction to its destruction, on the thread
// that made it; one made while another runs there counts alone until it
// ends.

#include <cstdint>

namespace tesvara::shim {

class XmlMemoryMeter {
public:
    // Routes the library's allocations through the meters; call before its
    // first use, while no other thread uses it (later calls do nothing).
    static void install();

    XmlMemoryMeter();
    ~XmlMemoryMeter();
    XmlMemoryMeter(const XmlMemoryMeter&) = delete;
    XmlMemoryMeter& operator=(const XmlMemoryMeter&) = delete;

    // The bytes allocated less those freed since the meter started; blocks
    // freed that were allocated before can make it negative.
    int64_t bytes() const { return bytes_; }

private:
    friend struct XmlMemoryMeterHooks;
    int64_t bytes_ = 0;
    XmlMemoryMeter* previous_;
};

} // namespace tesvara::shim
