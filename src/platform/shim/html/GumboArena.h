#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct GumboInternalOptions;
struct GumboInternalOutput;
struct GumboInternalNode;

namespace tesvara::shim {

// The memory and the work of one gumbo parse, each within a budget. Every
// block the parser takes comes from here and is counted; the parse is left
// where it stands once it passes a budget (nothing of it runs again) and all
// it held is freed at once, so a tree of any depth goes without recursion.
//
// Most of what a hostile page costs the parser is spent in loops that take
// no memory: at each token it looks through its stack of open elements and
// its list of active formatting elements, and compares the attributes of a
// formatting element with those of the ones before it. So the parse is
// charged, at each block it takes, with the lengths of that stack and that
// list as the parser holds them (read from its own state, which it keeps in
// a block taken from here), with the names of the foreign elements at the
// top of the stack (an end tag there reads each of them), with the
// characters of the text it has gathered since, each as deep as the stack,
// with the copies of the stack it keeps for its parse errors, and with the
// attributes of the tag it is reading, each against those before it.
// Charges are counted in steps of those loops; an ordinary page costs a few
// steps for each of its bytes.
class GumboArena {
public:
    struct Limits {
        // Bytes held at once, with what each block costs to keep.
        size_t memoryBytes = 0;
        // Steps of the parser's loops, in all.
        uint64_t work = 0;
        // Attributes on one element: those one tag gives it, or those the
        // "html" and "body" elements gather from every later tag of their
        // name.
        size_t attributesPerElement = 0;
    };
    // Unmeasured: the parser's state was not found among its first blocks
    // (a gumbo that keeps it otherwise), so its work could not be bounded.
    enum Outcome { Parsed, OutOfMemory, TooMuchWork, TooManyAttributes, Unmeasured };

    explicit GumboArena(const Limits& limits);
    // Frees whatever the parser still holds.
    ~GumboArena();
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    // Parses the text with the options (their allocator, deallocator and
    // userdata are set to the arena's); null when the parse was left at a
    // budget. The output lives in the arena and goes with it: it is never
    // handed to gumbo_destroy_output.
    GumboInternalOutput* parse(GumboInternalOptions& options, std::string_view text);

    Outcome outcome() const { return outcome_; }
    // The steps the parse was charged with.
    uint64_t work() const { return work_; }

private:
    struct Block;
    struct Early {
        const char* pointer;
        size_t size;
    };
    static void* allocate(void* arena, size_t size);
    static void deallocate(void* arena, void* pointer);
    void charge();
    uint64_t foreignNames() const;
    void locateParserState();
    bool checkMergedAttributes();
    [[noreturn]] void abandon(Outcome outcome);
    void freeAll();

    const Limits limits_;
    size_t held_ = 0;
    Block* blocks_ = nullptr;
    void* escape_ = nullptr;
    Outcome outcome_ = Parsed;

    // The parser's state: found once the root element exists, among the
    // first blocks the parse took, as the block whose vector starts with
    // the root (the stack of open elements).
    static constexpr size_t kEarlyBlocks = 16;
    Early early_[kEarlyBlocks] = {};
    size_t earlyCount_ = 0;
    bool searched_ = false;
    const char* stateBlock_ = nullptr;
    const void* openElements_ = nullptr;
    // The state's other vectors (active formatting elements, template
    // modes) and its text buffer.
    static constexpr size_t kMaxLists = 4;
    const void* lists_[kMaxLists] = {};
    size_t listCount_ = 0;
    const size_t* textLength_ = nullptr;
    size_t lastTextLength_ = 0;

    uint64_t work_ = 0;
    // Attributes of the tag being read: attribute blocks since the last
    // node. A block of an attribute's or a node's size is told for one once
    // the next block is asked for, when its first field has been set.
    uint64_t tagAttributes_ = 0;
    const void* previous_ = nullptr;
    size_t previousSize_ = 0;
    size_t errorsSeen_ = 0;
    GumboInternalOutput* output_ = nullptr;
    const GumboInternalNode* body_ = nullptr;
    size_t bodySearchedTo_ = 0;
};

} // namespace tesvara::shim
