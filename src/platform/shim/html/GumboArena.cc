#include "platform/shim/html/GumboArena.h"

#include <gumbo.h>

#include <csetjmp>
#include <cstdlib>

namespace tesvara::shim {

// Each block starts with its links, so that a block is let go of in constant
// time and all of them can be freed at once.
struct alignas(16) GumboArena::Block {
    Block* previous;
    Block* next;
    size_t size;
};

GumboArena::GumboArena(size_t limitBytes) : limit_(limitBytes) {}

GumboArena::~GumboArena()
{
    freeAll();
}

void GumboArena::freeAll()
{
    while (blocks_) {
        Block* block = blocks_;
        blocks_ = block->next;
        std::free(block);
    }
    live_ = 0;
}

void* GumboArena::allocate(void* user, size_t size)
{
    auto* arena = static_cast<GumboArena*>(user);
    Block* block = size <= arena->limit_ - arena->live_
                       ? static_cast<Block*>(std::malloc(sizeof(Block) + size))
                       : nullptr;
    // Past the bound, or no memory: the parser never runs again. Its frames
    // are C and hold nothing that needs undoing.
    if (!block)
        std::longjmp(*static_cast<std::jmp_buf*>(arena->escape_), 1);
    block->previous = nullptr;
    block->next = arena->blocks_;
    block->size = size;
    if (arena->blocks_)
        arena->blocks_->previous = block;
    arena->blocks_ = block;
    arena->live_ += size;
    return block + 1;
}

void GumboArena::deallocate(void* user, void* pointer)
{
    if (!pointer)
        return;
    auto* arena = static_cast<GumboArena*>(user);
    Block* block = static_cast<Block*>(pointer) - 1;
    if (block->previous)
        block->previous->next = block->next;
    else
        arena->blocks_ = block->next;
    if (block->next)
        block->next->previous = block->previous;
    arena->live_ -= block->size;
    std::free(block);
}

GumboOutput* GumboArena::parse(GumboOptions& options, std::string_view text)
{
    options.allocator = allocate;
    options.deallocator = deallocate;
    options.userdata = this;
    std::jmp_buf escape;
    escape_ = &escape;
    if (setjmp(escape) != 0) {
        escape_ = nullptr;
        exceeded_ = true;
        freeAll();
        return nullptr;
    }
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    escape_ = nullptr;
    return output;
}

} // namespace tesvara::shim
