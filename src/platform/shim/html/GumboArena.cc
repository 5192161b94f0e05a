#include "platform/shim/html/GumboArena.h"

#include <gumbo.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tesvara::shim {

namespace {

// What a block costs to keep beyond its own bytes: the arena's links and
// the C library's bookkeeping.
const size_t kBlockOverhead = 48;

uint64_t times(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

uint64_t plus(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

// The growable buffer the parser gathers text in: its characters, how many
// are used and how many fit.
struct TextBuffer {
    char* data;
    size_t length;
    size_t capacity;
};

} // namespace

// Each block starts with its links, so that a block is let go of in constant
// time and all of them can be freed at once.
struct alignas(16) GumboArena::Block {
    Block* previous;
    Block* next;
    size_t size;
};

GumboArena::GumboArena(const Limits& limits) : limits_(limits) {}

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
    held_ = 0;
}

void GumboArena::abandon(Outcome outcome)
{
    outcome_ = outcome;
    // The parser never runs again: its frames are C and hold nothing outside
    // the arena, which is freed whole.
    std::longjmp(*static_cast<std::jmp_buf*>(escape_), 1);
}

void GumboArena::locateParserState()
{
    // Whether the word at `field` is a vector or a text buffer over one of the
    // early blocks, with its length within its capacity.
    const auto earlyBlock = [this](const void* pointer) -> const Early* {
        for (size_t k = 0; k < earlyCount_; ++k)
            if (early_[k].pointer && early_[k].pointer == pointer)
                return &early_[k];
        return nullptr;
    };
    const auto isVector = [&](const char* field) {
        GumboVector vector;
        std::memcpy(&vector, field, sizeof vector);
        const Early* data = earlyBlock(vector.data);
        return data && vector.capacity > 0 && size_t(vector.capacity) * sizeof(void*) == data->size
               && vector.length <= vector.capacity;
    };
    const auto isTextBuffer = [&](const char* field) {
        TextBuffer buffer;
        std::memcpy(&buffer, field, sizeof buffer);
        const Early* data = earlyBlock(buffer.data);
        return data && buffer.capacity == data->size && buffer.length <= buffer.capacity;
    };

    const GumboNode* root = output_->root;
    for (size_t b = 0; b < earlyCount_ && !stateBlock_; ++b) {
        const char* block = early_[b].pointer;
        if (!block || block == reinterpret_cast<const char*>(output_)
            || block == reinterpret_cast<const char*>(output_->document))
            continue;
        const void* open = nullptr;
        const void* lists[kMaxLists];
        size_t listCount = 0;
        const size_t* textLength = nullptr;
        for (size_t at = 0; at + sizeof(GumboVector) <= early_[b].size; at += alignof(void*)) {
            const char* field = block + at;
            if (at + sizeof(TextBuffer) <= early_[b].size && isTextBuffer(field)) {
                textLength = reinterpret_cast<const size_t*>(field + offsetof(TextBuffer, length));
                continue;
            }
            if (!isVector(field))
                continue;
            const GumboVector* vector = reinterpret_cast<const GumboVector*>(field);
            if (!open && vector->length > 0 && vector->data[0] == root)
                open = vector;
            else if (listCount < kMaxLists)
                lists[listCount++] = vector;
        }
        if (open && textLength) {
            stateBlock_ = block;
            openElements_ = open;
            std::memcpy(lists_, lists, listCount * sizeof(lists[0]));
            listCount_ = listCount;
            textLength_ = textLength;
            lastTextLength_ = *textLength;
        }
    }
}

bool GumboArena::checkMergedAttributes()
{
    const GumboNode* root = output_->root;
    if (root->v.element.attributes.length > limits_.attributesPerElement)
        return false;
    const GumboVector& children = root->v.element.children;
    while (!body_ && bodySearchedTo_ < children.length) {
        const GumboNode* child = static_cast<const GumboNode*>(children.data[bodySearchedTo_++]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_BODY
            && child->v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
            body_ = child;
    }
    return !body_ || body_->v.element.attributes.length <= limits_.attributesPerElement;
}

// The names of the foreign elements at the top of the stack, which an end
// tag there compares one by one (each name read up to its end).
uint64_t GumboArena::foreignNames() const
{
    const GumboVector* open = static_cast<const GumboVector*>(openElements_);
    uint64_t length = 0;
    for (unsigned k = open->length; k-- > 0;) {
        const GumboNode* node = static_cast<const GumboNode*>(open->data[k]);
        if (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
            break;
        const GumboStringPiece& tag = node->v.element.original_tag;
        size_t at = 0;
        while (at < tag.length && tag.data[at] != ' ' && tag.data[at] != '/' && tag.data[at] != '>'
               && tag.data[at] != '\t' && tag.data[at] != '\n' && tag.data[at] != '\f' && tag.data[at] != '\r')
            ++at;
        length += 1 + at;
    }
    return length;
}

void GumboArena::charge()
{
    uint64_t step = 1;
    // The block before this one, by now filled in: an attribute starts with
    // its namespace, a node with its type. (Text never holds those small
    // numbers, nor does a block of pointers.)
    if (previous_) {
        int first;
        std::memcpy(&first, previous_, sizeof first);
        if (previousSize_ == sizeof(GumboAttribute) && first >= GUMBO_ATTR_NAMESPACE_NONE
            && first <= GUMBO_ATTR_NAMESPACE_XMLNS && ++tagAttributes_ > limits_.attributesPerElement)
            abandon(TooManyAttributes);
        if (previousSize_ == sizeof(GumboNode) && first > GUMBO_NODE_DOCUMENT && first <= GUMBO_NODE_TEMPLATE)
            tagAttributes_ = 0;
        previous_ = nullptr;
    }
    if (output_ && output_->root) {
        if (!stateBlock_ && !searched_) {
            searched_ = true;
            locateParserState();
            if (!stateBlock_)
                abandon(Unmeasured);
        }
        if (!checkMergedAttributes())
            abandon(TooManyAttributes);
    }
    if (stateBlock_) {
        const uint64_t depth = static_cast<const GumboVector*>(openElements_)->length;
        uint64_t listed = 0;
        for (size_t k = 0; k < listCount_; ++k)
            listed += static_cast<const GumboVector*>(lists_[k])->length;
        step = plus(plus(plus(step, depth), listed), foreignNames());
        // A parse error keeps a copy of the stack, read element by element
        // from the open elements themselves: slower than a step, and far
        // slower once the stack no longer fits the processor's caches
        // (measured: 5,000 nested elements closed at the end of the page take
        // 1.1 s with their errors, 0.04 s without).
        const size_t errors = output_->errors.length;
        const uint64_t copyWeight = std::min<uint64_t>(64, 2 + depth / 32);
        step = plus(step, times(times(errors - errorsSeen_, depth), copyWeight));
        errorsSeen_ = errors;
        // Each attribute is compared with those before it in its tag, and a
        // formatting element's with those of each formatting element listed.
        step = plus(step, times(times(8, tagAttributes_), 1 + listed));
        // Each character of text looks for the last formatting element among
        // the open ones.
        const size_t text = *textLength_;
        const size_t added = text >= lastTextLength_ ? text - lastTextLength_ : text;
        lastTextLength_ = text;
        if (listed > 0)
            step = plus(step, times(added, depth));
    }
    work_ = plus(work_, step);
    if (work_ > limits_.work)
        abandon(TooMuchWork);
}

void* GumboArena::allocate(void* user, size_t size)
{
    auto* arena = static_cast<GumboArena*>(user);
    arena->charge();
    const size_t cost = size + kBlockOverhead;
    if (cost < size || cost > arena->limits_.memoryBytes - arena->held_)
        arena->abandon(OutOfMemory);
    Block* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
    if (!block)
        arena->abandon(OutOfMemory);
    block->previous = nullptr;
    block->next = arena->blocks_;
    block->size = size;
    if (arena->blocks_)
        arena->blocks_->previous = block;
    arena->blocks_ = block;
    arena->held_ += cost;

    void* pointer = block + 1;
    if (size == sizeof(GumboAttribute) || size == sizeof(GumboNode)) {
        arena->previous_ = pointer;
        arena->previousSize_ = size;
    }
    if (arena->earlyCount_ < kEarlyBlocks) {
        // The first block is the output, whose root tells when the tree has
        // begun.
        if (arena->earlyCount_ == 0 && size == sizeof(GumboOutput))
            arena->output_ = static_cast<GumboOutput*>(pointer);
        arena->early_[arena->earlyCount_++] = Early{static_cast<const char*>(pointer), size};
    }
    return pointer;
}

void GumboArena::deallocate(void* user, void* pointer)
{
    if (!pointer)
        return;
    auto* arena = static_cast<GumboArena*>(user);
    if (pointer == arena->stateBlock_) {
        // The parser is done with its state; nothing more is read from it.
        arena->stateBlock_ = nullptr;
        arena->openElements_ = nullptr;
        arena->textLength_ = nullptr;
        arena->listCount_ = 0;
    }
    if (pointer == arena->previous_)
        arena->previous_ = nullptr;
    if (pointer == arena->body_) {
        arena->body_ = nullptr;
        arena->bodySearchedTo_ = std::numeric_limits<size_t>::max();
    }
    if (!arena->searched_)
        for (size_t k = 0; k < arena->earlyCount_; ++k)
            if (arena->early_[k].pointer == pointer)
                arena->early_[k].pointer = nullptr;

    Block* block = static_cast<Block*>(pointer) - 1;
    if (block->previous)
        block->previous->next = block->next;
    else
        arena->blocks_ = block->next;
    if (block->next)
        block->next->previous = block->previous;
    arena->held_ -= block->size + kBlockOverhead;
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
        stateBlock_ = nullptr;
        freeAll();
        return nullptr;
    }
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    escape_ = nullptr;
    stateBlock_ = nullptr;
    return output;
}

} // namespace tesvara::shim
