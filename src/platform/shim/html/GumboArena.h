#pragma once

#include <cstddef>
#include <string_view>

struct GumboInternalOptions;
struct GumboInternalOutput;

namespace tesvara::shim {

// The memory of one gumbo parse, within a bound. A page can make the parser
// build far more than its own text: formatting elements that a closed
// paragraph leaves behind are opened again at every later one, so a few
// bytes of page cost it thousands of nodes. Every block the parser takes is
// counted here; once the parse holds more than the bound, the parser is
// left where it stands (nothing of it runs again) and all it held is freed.
class GumboArena {
public:
    explicit GumboArena(size_t limitBytes);
    // Frees whatever the parser still holds.
    ~GumboArena();
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    // Parses the text with the options (their allocator and deallocator are
    // set to the arena's); null when the parse passed the bound. The output
    // is freed with gumbo_destroy_output and the same options, before the
    // arena goes.
    GumboInternalOutput* parse(GumboInternalOptions& options, std::string_view text);

    // Whether the last parse was cut off at the bound.
    bool exceeded() const { return exceeded_; }

private:
    struct Block;
    static void* allocate(void* arena, size_t size);
    static void deallocate(void* arena, void* pointer);
    void freeAll();

    const size_t limit_;
    size_t live_ = 0;
    Block* blocks_ = nullptr;
    void* escape_ = nullptr;
    bool exceeded_ = false;
};

} // namespace tesvara::shim
