/*
 * Wraps malloc, realloc and free for libxml2 and books each block's size on the calling thread's
 * current meter, if one is set. Constructor and destructor move a thread-local pointer, chaining
 * meters through previous_, so nested meters must end in the reverse order of their creation.
 */
#include "platform/shim/xml/XmlMemoryMeter.h"

#include <libxml/xmlmemory.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tesvara::shim {

namespace {

thread_local XmlMemoryMeter* running = nullptr;

// What the allocator keeps beside each block it hands out.
const int64_t kBlockHeader = 8;

int64_t blockBytes(void* block)
{
    return static_cast<int64_t>(malloc_usable_size(block)) + kBlockHeader;
}

} // namespace

struct XmlMemoryMeterHooks {
    static void* allocate(size_t size)
    {
        void* block = std::malloc(size);
        if (block && running)
            running->bytes_ += blockBytes(block);
        return block;
    }

    static void* reallocate(void* block, size_t size)
    {
        // Measured first, since realloc may free the old block. Growing from 24 usable bytes to 40
        // adds 48 - 32 = 16; a null block starts from 0.
        const int64_t before = block && running ? blockBytes(block) : 0;
        void* moved = std::realloc(block, size);
        if (moved && running)
            running->bytes_ += blockBytes(moved) - before;
        return moved;
    }

    static void release(void* block)
    {
        // The size can only be read while the block is still allocated.
        if (block && running)
            running->bytes_ -= blockBytes(block);
        std::free(block);
    }

    static char* duplicate(const char* text)
    {
        const size_t size = std::strlen(text) + 1;
        // allocate already counts the copy.
        auto* copy = static_cast<char*>(allocate(size));
        if (copy)
            std::memcpy(copy, text, size);
        return copy;
    }
};

void XmlMemoryMeter::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlMemSetup(XmlMemoryMeterHooks::release, XmlMemoryMeterHooks::allocate, XmlMemoryMeterHooks::reallocate,
                    XmlMemoryMeterHooks::duplicate);
    });
}

XmlMemoryMeter::XmlMemoryMeter() : previous_(running)
{
    running = this;
}

XmlMemoryMeter::~XmlMemoryMeter()
{
    running = previous_;
}

} // namespace tesvara::shim
