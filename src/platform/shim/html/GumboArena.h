#pragma once

#include "platform/shim/html/ChunkPool.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

struct GumboInternalOptions;
struct GumboInternalOutput;
struct GumboInternalNode;

namespace tesvara::shim {

// The memory and the work of one gumbo parse, each within a budget. Every
// block the parser takes comes from here and is counted; the parse is left
// where it stands once it passes a budget (nothing of it runs again) and all
// it held is freed at once, so a tree of any depth goes without recursion.
//
// The blocks are carved from chunks of the ChunkPool, a chunk for each size
// of block (its first in small pages, the rest in large ones), and a chunk
// goes back to the pool whole once all its blocks are let go of. Memory is
// counted as the pages of the chunks the blocks have reached (all of a
// chunk in large pages), so the count bounds what the process holds for the
// parse whatever the order in which the parser takes and lets go of its
// blocks (the C library's heap, interleaved so, keeps its pages).
//
// Work is counted in steps of what the parser does, where it does it, each
// about a nanosecond of its time (the cost of each kind of work was measured;
// see GumboArena.cc). At each block the parser asks for, the arena reads the
// parser's own state (its tokenizer's and its tree builder's, which it keeps
// in blocks taken from here) and charges what was done since the block
// before:
// - each block: the words written into it; each error the parser records,
//   what recording it costs, and the copy of the stack of open elements a
//   tree builder's error keeps reads every open element, which costs more
//   than a step once the stack outgrows the processor's caches. Nothing
//   reads the errors: each is let go of once the next is recorded;
// - each tag: a pass over the stack of open elements and the list of active
//   formatting elements (a scope check, an end tag's search, a formatting
//   element's place). Where the current node is foreign, a start tag passes
//   only the elements below the foreign ones (when it closes them), and an
//   end tag that does not match the current node reads the names of the
//   foreign elements at the top of the stack to their ends, then passes the
//   stack;
// - each attribute name of the tag being read, repeated ones included: the
//   earlier names of the tag it is compared with, each read to its end (and
//   for an "html" or "body" tag, the element's attributes it is looked for
//   among);
// - each character of text while a formatting element is listed: the search
//   of the stack for that element. Text takes no block until its buffer is
//   full, so a parse whose budget cannot cover gathering that much more is
//   left at once;
// - each element added to the list of formatting elements: its comparison
//   with those listed since the last marker, attribute by attribute where
//   tag and count match;
// - each formatting element the parser makes again: the search of the stack
//   that found the one it copies closed (the copy's blocks count as blocks).
// An ordinary page costs some tens of steps for each of its bytes.
class GumboArena {
public:
    struct Limits {
        // Bytes held at once, with what each block costs to keep.
        size_t memoryBytes = 0;
        // Steps of the parser's work, in all.
        uint64_t work = 0;
        // Attributes on one element: those one tag gives it, or those the
        // "html" and "body" elements gather from every later tag of their
        // name. Repeated names in a tag are dropped and not counted.
        size_t attributesPerElement = 0;
    };
    // Unmeasured: the parser's state was not found among its first blocks,
    // or an error it recorded does not read as the arena reads one (a gumbo
    // that lays them out otherwise), so its work could not be bounded or its
    // errors let go of.
    enum Outcome { Parsed, OutOfMemory, TooMuchWork, TooManyAttributes, Unmeasured };

    // The chunks the parse lets go of wait in the reserve, counted, for its
    // next blocks (and for whoever else shares the reserve); in one of the
    // arena's own without one.
    explicit GumboArena(const Limits& limits, ChunkPool::Reserve* reserve = nullptr);
    // Frees whatever the parser still holds.
    ~GumboArena();
    GumboArena(const GumboArena&) = delete;
    GumboArena& operator=(const GumboArena&) = delete;

    // Parses the text with the options (their allocator, deallocator and
    // userdata are set to the arena's); null when the parse was left at a
    // budget. The output lives in the arena and goes with it: it is never
    // handed to gumbo_destroy_output.
    GumboInternalOutput* parse(GumboInternalOptions& options, std::string_view text);

    // Lets go of one block of the output once the caller is done with it
    // (as gumbo would when destroying the node that holds it); null is
    // nothing.
    void release(const void* block);

    Outcome outcome() const { return outcome_; }
    // The steps the parse was charged with.
    uint64_t work() const { return work_; }
    // The bytes held now, counted as the memory budget counts them: the
    // pages of the chunks that blocks have reached (all of a chunk in large
    // pages), those of the chunks waiting in the reserve, and the pages each
    // block too large for a chunk has reached in its mapping.
    size_t heldBytes() const;
    // The most bytes held at once so far.
    size_t peakBytes() const { return peak_; }

    // Called with each recorded error the arena is about to let go of, which
    // a test may alter to see the arena check it.
    void onDroppedErrorForTesting(void (*hook)(void** error)) { droppedErrorHook_ = hook; }
    // The word that marks a free block, which a chunk used before may hold
    // anywhere.
    static uint64_t freeMarkForTesting();

private:
    struct Chunk;
    struct FreeBlock;
    struct TokenizerState;
    struct ParserState;
    struct ForeignRun {
        uint64_t elements = 0;
        uint64_t nameBytes = 0;
    };
    struct Early {
        const char* pointer;
        size_t size;
    };
    static void* allocate(void* arena, size_t size);
    static void deallocate(void* arena, void* pointer);
    void charge(size_t size);
    uint64_t chargeParser(size_t size);
    uint64_t chargeClone(const GumboInternalNode* node, uint64_t depth, uint64_t listed);
    uint64_t chargeTag(size_t size, uint64_t depth, uint64_t listed);
    uint64_t namesCompared() const;
    uint64_t chargeText(size_t size, uint64_t depth, uint64_t listed);
    ForeignRun foreignRun() const;
    uint64_t formattingComparisons(const GumboInternalNode* added) const;
    void dropRecordedErrors();
    void* take(size_t size);
    void giveBack(void* pointer);
    Chunk* newChunk(unsigned sizeClass, size_t bytes, bool huge);
    Chunk* spareLargeFor(size_t bytes);
    void letSparesGo();
    void letGo(Chunk* chunk);
    void removeChunk(Chunk* chunk);
    void retire(Chunk* chunk);
    void count(size_t bytes);
    bool owns(const void* pointer);
    size_t blockRoom(const void* pointer);
    bool isLiveBlock(const void* pointer, size_t size);
    void locateParserState();
    bool checkMergedAttributes();
    [[noreturn]] void abandon(Outcome outcome);
    void freeAll();

    const Limits limits_;
    ChunkPool::Reserve ownReserve_;
    ChunkPool::Reserve* const reserve_;
    // What the chunks taken count (the reserve counts its own).
    size_t held_ = 0;
    size_t peak_ = 0;
    // Every chunk taken, and for each size of block the chunks with room and
    // how many were taken.
    static constexpr unsigned kSizeClasses = 48;
    std::unordered_set<const Chunk*> chunks_;
    Chunk* roomy_[kSizeClasses] = {};
    unsigned chunksOfSize_[kSizeClasses] = {};
    // Mappings of large blocks let go of while the parser runs, kept for
    // the next that fit until the parse takes a chunk or a mapping more.
    static constexpr size_t kSpareLargeBlocks = 4;
    std::vector<Chunk*> spareLarge_;
    // The chunks last found among those taken.
    const Chunk* owned_[2] = {};
    void (*droppedErrorHook_)(void**) = nullptr;
    void* escape_ = nullptr;
    Outcome outcome_ = Parsed;
    std::string_view text_;

    // The parser's state: its tokenizer's and its tree builder's, found
    // among the first blocks the parse takes by their sizes and contents.
    static constexpr size_t kEarlyBlocks = 16;
    Early early_[kEarlyBlocks] = {};
    size_t earlyCount_ = 0;
    const TokenizerState* tokenizer_ = nullptr;
    const ParserState* parser_ = nullptr;
    // The parser has let its state go.
    bool finished_ = false;

    uint64_t work_ = 0;
    // The tag being read: how many of its attributes were charged, and the
    // length of their names.
    bool tagOpen_ = false;
    uint64_t tagAttributes_ = 0;
    uint64_t tagNameBytes_ = 0;
    // The block of a node's size taken before the one being asked for: a
    // node, filled in by now, unless its type word still holds the mark
    // written when it was handed out.
    const GumboInternalNode* previousNode_ = nullptr;
    // Formatting elements made again one after another: the depth of the
    // stack before the first, and how many.
    uint64_t remadeBase_ = 0;
    uint64_t remade_ = 0;
    bool remaking_ = false;
    size_t errorsSeen_ = 0;
    // The tag being read began where the current node is foreign.
    enum ForeignTag { None, StartTag, EndTag };
    ForeignTag foreignTag_ = None;
    size_t lastTextLength_ = 0;
    const GumboInternalNode* lastFormatting_ = nullptr;
    GumboInternalOutput* output_ = nullptr;
    const GumboInternalNode* body_ = nullptr;
    size_t bodySearchedTo_ = 0;
};

} // namespace tesvara::shim
