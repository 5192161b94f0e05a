#include "platform/shim/html/GumboArena.h"

#include "platform/shim/html/ChunkPool.h"
#include "platform/shim/html/GumboErrorRecord.h"

#include <gumbo.h>
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <limits>

namespace tesvara::shim {

namespace {

// Chunks lie at multiples of their size, so a block's chunk is found from its
// address.
const size_t kChunkBytes = ChunkPool::kChunkBytes;
// Sizes of block: by 16 bytes up to 256, then four between each power of two
// and the next up to the largest; a larger block has a mapping of its own.
const size_t kLargestClassBytes = size_t(64) << 10;
const unsigned kLargeBlock = ~0u;

unsigned sizeClassOf(size_t size)
{
    if (size <= 256)
        return size == 0 ? 0 : static_cast<unsigned>((size - 1) / 16);
    const unsigned power = 63 - static_cast<unsigned>(__builtin_clzll(size - 1));
    const size_t step = (size_t(1) << power) / 4;
    return 16 + (power - 8) * 4 + static_cast<unsigned>((size - 1 - (size_t(1) << power)) / step);
}

size_t sizeClassBytes(unsigned sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    const size_t power = size_t(1) << (8 + (sizeClass - 16) / 4);
    return power + ((sizeClass - 16) % 4 + 1) * (power / 4);
}

size_t pageBytes()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

size_t roundUp(size_t bytes, size_t multiple)
{
    return (bytes + multiple - 1) / multiple * multiple;
}

// What a free block holds: the next free block of its chunk, and a mark
// that tells it from one in use.
const uint64_t kFreeMark = 0x6672656562fc6b21ULL;

// A block's words read whether or not the sanitizer's shadow lets them be
// (the slack of a block in use, the mark of a free one).
__attribute__((no_sanitize_address)) uint64_t readWord(const void* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// A block's word cleared, whether or not the sanitizer's shadow lets it be
// (a free block's, in a chunk carved again).
__attribute__((no_sanitize_address)) void clearWord(void* at)
{
    *static_cast<uint64_t*>(at) = 0;
}

// The length of the text at the address, ended within that many bytes;
// that many when it is not.
__attribute__((no_sanitize_address)) size_t lengthWithin(const char* at, size_t bytes)
{
    size_t length = 0;
    while (length < bytes && at[length] != '\0')
        ++length;
    return length;
}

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

// A growable buffer of the parser's: its characters, how many are used and
// how many fit.
struct StringBuffer {
    char* data;
    size_t length;
    size_t capacity;
};

// The insertion mode of raw text (a script, a style, a title), whose
// characters are gathered without looking at the formatting elements.
const int kTextInsertionMode = 7;

bool isElement(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// What a block of a node's size holds in its type word until the parser
// writes it: no type of gumbo's. Only a node has its type written by the time
// the parser takes its next block; a vector or text of that size may not be
// filled yet, and without the mark the word would read as whatever the
// chunk last held, in this parse or in another.
const int kUnwrittenType = -1;

void markUnwritten(void* block)
{
    std::memcpy(static_cast<char*>(block) + offsetof(GumboNode, type), &kUnwrittenType, sizeof kUnwrittenType);
}

enum BlockKind { UnwrittenBlock, OtherBlock, ElementBlock };

// What a block of a node's size reads as, its type and flags read as plain
// numbers (a vector or text of that size holds other values there: the
// pointers of a vector are never an element's type).
BlockKind kindOfNodeBlock(const GumboNode* node, int* flags)
{
    int type;
    std::memcpy(&type, reinterpret_cast<const char*>(node) + offsetof(GumboNode, type), sizeof type);
    if (type == kUnwrittenType)
        return UnwrittenBlock;
    if (type != GUMBO_NODE_ELEMENT && type != GUMBO_NODE_TEMPLATE)
        return OtherBlock;
    std::memcpy(flags, reinterpret_cast<const char*>(node) + offsetof(GumboNode, parse_flags), sizeof *flags);
    return ElementBlock;
}

// Work is counted in steps of about a nanosecond of the parser's time each
// (measured with gumbo 0.10.1 on x86-64). What each kind of work costs:
// reading an element of the stack or of the list in a walk through it (its
// type, tag and namespace, or its name);
const uint64_t kReadElement = 8;
// comparing pointers, as a search of the stack for one element does (this
// many a step);
const uint64_t kComparedPointers = 2;
// comparing two attribute names or values, as the tokenizer, the merging of
// the "html" and "body" tags and the list of formatting elements do, besides
// measuring the earlier name (this many bytes a step);
const uint64_t kComparedName = 4;
const uint64_t kMeasuredBytes = 8;
// looking an attribute up by name among an element's and comparing its
// value;
const uint64_t kLookedUpAttribute = 16;
// taking a block and letting it go, and writing it (this many bytes a step).
const uint64_t kBlock = 24;
const uint64_t kWrittenBytes = 16;

// recording a parse error besides taking its block: adding it to the list,
// letting go of the one before (measured: 37 to 40 ns an error for a page of
// control characters, of which the block is charged 27);
const uint64_t kRecordedError = 16;

// An element of the copy of the stack a parse error keeps: it is read
// through its pointer, which misses the processor's caches as the stack
// grows (measured: 3 to 9 ns an element copied for 1,000 to 32,000 nested
// elements, with the copies let go of as they come; were they kept, each
// copy would take fresh memory at 20 to 90 ns an element).
uint64_t copyWeight(uint64_t depth)
{
    return std::min<uint64_t>(12, 4 + depth / 4096);
}

// The length of an element's name as written in its tag.
uint64_t nameLength(const GumboNode* node)
{
    const GumboStringPiece& tag = node->v.element.original_tag;
    size_t at = 0;
    if (tag.length > 0 && tag.data[0] == '<')
        ++at;
    const size_t start = at;
    while (at < tag.length && tag.data[at] != ' ' && tag.data[at] != '/' && tag.data[at] != '>'
           && tag.data[at] != '\t' && tag.data[at] != '\n' && tag.data[at] != '\f' && tag.data[at] != '\r')
        ++at;
    return at - start;
}

// A foreign element under which start tags follow the rules of HTML content.
bool takesHtmlStartTags(const GumboNode* node)
{
    const GumboTag tag = node->v.element.tag;
    if (node->v.element.tag_namespace == GUMBO_NAMESPACE_SVG)
        return tag == GUMBO_TAG_FOREIGNOBJECT || tag == GUMBO_TAG_DESC || tag == GUMBO_TAG_TITLE;
    return tag == GUMBO_TAG_MI || tag == GUMBO_TAG_MO || tag == GUMBO_TAG_MN || tag == GUMBO_TAG_MS
           || tag == GUMBO_TAG_MTEXT || tag == GUMBO_TAG_ANNOTATION_XML;
}

uint64_t pointerCompares(uint64_t pointers)
{
    return (pointers + kComparedPointers - 1) / kComparedPointers;
}

} // namespace

// Gumbo's tokenizer and tree builder keep their state in one block each, laid
// out as below in the 0.10.1 release. The arena tells the two blocks by their
// sizes and by what they hold (the end of the text; the first blocks of the
// stack and the list) before it reads anything else from them.
struct GumboArena::TokenizerState {
    int state;
    bool reconsumeCurrentInput;
    bool isCurrentNodeForeign;
    bool isInCdata;
    int bufferedEmitChar;
    StringBuffer temporaryBuffer;
    const char* temporaryBufferEmit;
    StringBuffer scriptDataBuffer;
    const char* tokenStart;
    GumboSourcePosition tokenStartPosition;
    struct {
        StringBuffer buffer;
        const char* originalText;
        GumboTag tag;
        GumboSourcePosition startPosition;
        // The attributes of the tag being read; no data between tags.
        GumboVector attributes;
        bool dropNextAttributeValue;
        int attributeValueState;
        GumboTag lastStartTag;
        bool isStartTag;
        bool isSelfClosing;
    } tag;
    struct {
        const char* name;
        const char* publicIdentifier;
        const char* systemIdentifier;
        bool forceQuirks;
        bool hasPublicIdentifier;
        bool hasSystemIdentifier;
    } doctype;
    struct {
        const char* start;
        const char* mark;
        const char* end;
        int current;
        int width;
        GumboSourcePosition position;
        GumboSourcePosition markPosition;
        const void* parser;
    } input;
};

struct GumboArena::ParserState {
    int insertionMode;
    int originalInsertionMode;
    GumboVector openElements;
    GumboVector activeFormattingElements;
    GumboVector templateInsertionModes;
    GumboNode* headElement;
    GumboNode* formElement;
    GumboNode* fragmentContext;
    bool reprocessCurrentToken;
    bool selfClosingFlagAcknowledged;
    bool framesetOk;
    bool ignoreNextLinefeed;
    bool fosterParentInsertions;
    struct {
        StringBuffer buffer;
        const char* startOriginalText;
        GumboSourcePosition startPosition;
        GumboNodeType type;
    } text;
    const void* currentToken;
    bool closedBodyTag;
    bool closedHtmlTag;
};

// Each chunk starts with this record; its blocks follow, all of one size, or
// one block of any size for a mapping of its own.
struct alignas(16) GumboArena::Chunk {
    // The chunks of its size with room, while it is one of them.
    Chunk* previousRoomy;
    Chunk* nextRoomy;
    bool roomy;
    unsigned sizeClass;
    // Blocks in use.
    size_t live;
    GumboArena::FreeBlock* free;
    // The end of the blocks ever handed out; beyond it the chunk is untouched.
    char* end;
    size_t mapped;
    // The bytes counted for it: its pages up to `end` (those of any earlier
    // use in this parse included), all of a huge chunk, or all of a large
    // block's mapping.
    size_t counted;
    bool huge;
    // How far it was touched before it was carved from its start again.
    size_t touched;

    char* first() { return reinterpret_cast<char*>(this) + sizeof(Chunk); }
};

struct GumboArena::FreeBlock {
    FreeBlock* next;
    uint64_t mark;
};

GumboArena::GumboArena(const Limits& limits, ChunkPool::Reserve* reserve)
    : limits_(limits), reserve_(reserve ? reserve : &ownReserve_)
{
}

GumboArena::~GumboArena()
{
    freeAll();
}

void GumboArena::freeAll()
{
    for (const Chunk* chunk : chunks_)
        letGo(const_cast<Chunk*>(chunk));
    chunks_.clear();
    letSparesGo();
    std::fill(std::begin(roomy_), std::end(roomy_), nullptr);
    owned_[0] = owned_[1] = nullptr;
    held_ = 0;
}

size_t GumboArena::heldBytes() const
{
    return held_ + reserve_->countedBytes();
}

// Counts more bytes held, leaving the parse if they pass the budget.
void GumboArena::count(size_t bytes)
{
    const size_t held = heldBytes();
    if (bytes > limits_.memoryBytes - std::min(held, limits_.memoryBytes))
        abandon(OutOfMemory);
    held_ += bytes;
    peak_ = std::max(peak_, held + bytes);
}

// A chunk for blocks of the size, from the reserve or the pool, with the
// bytes the reserve counted for it counted as held; or with `bytes` > 0 a
// mapping of its own for one block of that many bytes with the record.
GumboArena::Chunk* GumboArena::newChunk(unsigned sizeClass, size_t bytes, bool huge)
{
    char* memory;
    size_t touched = 0;
    size_t counted = 0;
    if (bytes > 0)
        memory = ChunkPool::map(bytes);
    else {
        const ChunkPool::Chunk taken = reserve_->take(huge, &counted);
        ++chunksOfSize_[sizeClass];
        memory = taken.memory;
        touched = taken.touched;
        huge = taken.huge;
        bytes = kChunkBytes;
    }
    if (!memory)
        abandon(OutOfMemory);
    held_ += counted;
    // The record is the arena's to read and write; the blocks are unpoisoned
    // as they are handed out.
    ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(Chunk));
    Chunk* chunk = reinterpret_cast<Chunk*>(memory);
    chunk->previousRoomy = chunk->nextRoomy = nullptr;
    chunk->roomy = false;
    chunk->sizeClass = sizeClass;
    chunk->live = 0;
    chunk->free = nullptr;
    chunk->end = chunk->first();
    chunk->mapped = bytes;
    chunk->counted = counted;
    chunk->huge = huge;
    chunk->touched = touched;
    chunks_.insert(chunk);
    return chunk;
}

// To the reserve with the bytes counted for it, or to the system for a
// mapping of its own.
void GumboArena::letGo(Chunk* chunk)
{
    if (chunk->sizeClass == kLargeBlock) {
        ChunkPool::unmap(reinterpret_cast<char*>(chunk), chunk->mapped);
        return;
    }
    ChunkPool::Chunk pooled;
    pooled.memory = reinterpret_cast<char*>(chunk);
    pooled.huge = chunk->huge;
    pooled.touched = std::max(chunk->touched, static_cast<size_t>(chunk->end - pooled.memory));
    reserve_->give(pooled, chunk->counted);
}

void GumboArena::removeChunk(Chunk* chunk)
{
    chunks_.erase(chunk);
    for (const Chunk*& owned : owned_)
        if (owned == chunk)
            owned = nullptr;
    if (chunk->sizeClass == kLargeBlock && !finished_) {
        // Kept, still counted, for the next large block it fits while the
        // parser runs (a block that grows, or the copy of a growing stack
        // that each error makes): a few, the smallest unmapped first.
        ASAN_POISON_MEMORY_REGION(chunk->first(), chunk->mapped - sizeof(Chunk));
        spareLarge_.push_back(chunk);
        if (spareLarge_.size() > kSpareLargeBlocks) {
            const auto smallest = std::min_element(spareLarge_.begin(), spareLarge_.end(),
                                                   [](const Chunk* a, const Chunk* b) { return a->mapped < b->mapped; });
            Chunk* unmapped = *smallest;
            spareLarge_.erase(smallest);
            held_ -= unmapped->counted;
            letGo(unmapped);
        }
        return;
    }
    // The reserve counts it from here on, or the system has it back.
    held_ -= chunk->counted;
    letGo(chunk);
}

// The spares go once the parse takes more memory: a chunk, or a mapping for
// a large block none of them fits. What is left then is mostly of blocks
// that grew past them (a long text's buffer, a list of millions of
// children), which nothing takes again; kept on, they would add the page's
// history to its peak.
void GumboArena::letSparesGo()
{
    for (Chunk* chunk : spareLarge_) {
        held_ -= chunk->counted;
        letGo(chunk);
    }
    spareLarge_.clear();
}

// A mapping kept from a large block let go of that holds `bytes`, the
// smallest that does, back among the chunks taken; null for none.
GumboArena::Chunk* GumboArena::spareLargeFor(size_t bytes)
{
    auto best = spareLarge_.end();
    for (auto it = spareLarge_.begin(); it != spareLarge_.end(); ++it)
        if ((*it)->mapped >= bytes && (best == spareLarge_.end() || (*it)->mapped < (*best)->mapped))
            best = it;
    if (best == spareLarge_.end())
        return nullptr;
    Chunk* chunk = *best;
    spareLarge_.erase(best);
    chunks_.insert(chunk);
    return chunk;
}

// A chunk whose blocks are all free goes to the reserve, for the next size
// that needs a chunk or for the copy.
void GumboArena::retire(Chunk* chunk)
{
    if (chunk->roomy) {
        if (chunk->previousRoomy)
            chunk->previousRoomy->nextRoomy = chunk->nextRoomy;
        else
            roomy_[chunk->sizeClass] = chunk->nextRoomy;
        if (chunk->nextRoomy)
            chunk->nextRoomy->previousRoomy = chunk->previousRoomy;
        chunk->roomy = false;
    }
    removeChunk(chunk);
}

void* GumboArena::take(size_t size)
{
    if (size > kLargestClassBytes) {
        // Counted by the pages the block reaches, which are all of it that
        // is ever touched, in large pages from a chunk's size on.
        const size_t reach = roundUp(sizeof(Chunk) + size, pageBytes());
        if (reach < size || reach > (std::numeric_limits<size_t>::max() >> 1))
            abandon(OutOfMemory);
        const auto countedFor = [reach](size_t mapped) {
            return mapped >= kChunkBytes ? std::min(mapped, roundUp(reach, kChunkBytes)) : reach;
        };
        Chunk* chunk = spareLargeFor(reach);
        if (!chunk) {
            // None fits: the spares go before the mapping is counted.
            letSparesGo();
            // Room for an eighth more, so that a block growing a little at a
            // time maps again only as its size grows by an eighth.
            const size_t bytes = roundUp(reach + reach / 8, pageBytes());
            count(countedFor(bytes));
            chunk = newChunk(kLargeBlock, bytes, false);
            chunk->counted = countedFor(bytes);
        } else if (countedFor(chunk->mapped) > chunk->counted) {
            const size_t more = countedFor(chunk->mapped) - chunk->counted;
            count(more);
            chunk->counted += more;
        }
        chunk->live = 1;
        ASAN_UNPOISON_MEMORY_REGION(chunk->first(), size);
        ASAN_POISON_MEMORY_REGION(chunk->first() + size, chunk->mapped - sizeof(Chunk) - size);
        return chunk->first();
    }
    const unsigned sizeClass = sizeClassOf(size);
    const size_t blockBytes = sizeClassBytes(sizeClass);
    Chunk* chunk = roomy_[sizeClass];
    if (!chunk) {
        // The first chunk of a size in small pages, the rest in large ones,
        // as the reserve or the pool has them. Counted as taken: a huge
        // chunk whole, a small one by the pages its record and blocks reach
        // (those counted while it waited in the reserve included). The
        // spares go first.
        letSparesGo();
        chunk = newChunk(sizeClass, 0, chunksOfSize_[sizeClass] > 0);
        const size_t counted = chunk->huge ? kChunkBytes : roundUp(sizeof(Chunk), pageBytes());
        if (counted > chunk->counted) {
            count(counted - chunk->counted);
            chunk->counted = counted;
        }
        chunk->roomy = true;
        chunk->previousRoomy = nullptr;
        chunk->nextRoomy = nullptr;
        roomy_[sizeClass] = chunk;
    }
    char* block;
    if (chunk->free) {
        FreeBlock* free = chunk->free;
        ASAN_UNPOISON_MEMORY_REGION(free, sizeof(FreeBlock));
        chunk->free = free->next;
        // In use again, whatever the parser writes of it.
        free->mark = 0;
        ASAN_POISON_MEMORY_REGION(free, blockBytes);
        block = reinterpret_cast<char*>(free);
    } else {
        block = chunk->end;
        const size_t blockEnd = static_cast<size_t>(block + blockBytes - reinterpret_cast<char*>(chunk));
        if (blockEnd > chunk->counted) {
            const size_t reached = roundUp(blockEnd, pageBytes());
            count(reached - chunk->counted);
            chunk->counted = reached;
        }
        chunk->end += blockBytes;
        // The chunk may have held blocks of another size before: no free
        // block's mark may be left where this one is.
        clearWord(block + offsetof(FreeBlock, mark));
        // Past the end the chunk is never read (nor its shadow touched).
        ASAN_POISON_MEMORY_REGION(block, blockBytes);
    }
    ++chunk->live;
    if (!chunk->free && chunk->end + blockBytes > reinterpret_cast<char*>(chunk) + kChunkBytes) {
        // Full: off the list of chunks with room.
        roomy_[sizeClass] = chunk->nextRoomy;
        if (chunk->nextRoomy)
            chunk->nextRoomy->previousRoomy = nullptr;
        chunk->roomy = false;
        chunk->nextRoomy = nullptr;
    }
    ASAN_UNPOISON_MEMORY_REGION(block, size);
    return block;
}

void GumboArena::giveBack(void* pointer)
{
    Chunk* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(pointer) & ~(kChunkBytes - 1));
    if (chunk->sizeClass == kLargeBlock) {
        removeChunk(chunk);
        return;
    }
    const size_t blockBytes = sizeClassBytes(chunk->sizeClass);
    ASAN_UNPOISON_MEMORY_REGION(pointer, sizeof(FreeBlock));
    FreeBlock* free = static_cast<FreeBlock*>(pointer);
    free->next = chunk->free;
    free->mark = kFreeMark;
    chunk->free = free;
    ASAN_POISON_MEMORY_REGION(pointer, blockBytes);
    if (--chunk->live == 0) {
        retire(chunk);
        return;
    }
    if (!chunk->roomy) {
        chunk->roomy = true;
        chunk->previousRoomy = nullptr;
        chunk->nextRoomy = roomy_[chunk->sizeClass];
        if (chunk->nextRoomy)
            chunk->nextRoomy->previousRoomy = chunk;
        roomy_[chunk->sizeClass] = chunk;
    }
}

// Whether the address lies in a chunk of this arena (read only then).
bool GumboArena::owns(const void* pointer)
{
    const Chunk* chunk = reinterpret_cast<const Chunk*>(reinterpret_cast<uintptr_t>(pointer) & ~(kChunkBytes - 1));
    if (chunk == owned_[0] || chunk == owned_[1])
        return chunk != nullptr;
    if (!chunks_.count(chunk))
        return false;
    owned_[1] = owned_[0];
    owned_[0] = chunk;
    return true;
}

// The room of the block in use that starts at the address; none where no
// block of this arena starts.
size_t GumboArena::blockRoom(const void* pointer)
{
    if (!pointer || !owns(pointer))
        return 0;
    Chunk* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(pointer) & ~(kChunkBytes - 1));
    const char* at = static_cast<const char*>(pointer);
    if (chunk->sizeClass == kLargeBlock)
        return at == chunk->first() ? chunk->mapped - sizeof(Chunk) : 0;
    const size_t blockBytes = sizeClassBytes(chunk->sizeClass);
    if (at < chunk->first() || at >= chunk->end || static_cast<size_t>(at - chunk->first()) % blockBytes != 0
        || readWord(at + offsetof(FreeBlock, mark)) == kFreeMark)
        return 0;
    return blockBytes;
}

// Whether the address is a block in use that was taken for that many bytes
// (as far as the sizes of the arena's blocks tell them apart).
bool GumboArena::isLiveBlock(const void* pointer, size_t size)
{
    const size_t room = blockRoom(pointer);
    if (room == 0 || size == 0)
        return false;
    if (size > kLargestClassBytes)
        return room > kLargestClassBytes && size <= room;
    return room <= kLargestClassBytes && sizeClassOf(size) == sizeClassOf(room);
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
    static_assert(sizeof(TokenizerState) == 272 && offsetof(TokenizerState, tag.attributes) == 144
                      && offsetof(TokenizerState, input.end) == 224,
                  "gumbo 0.10.1's tokenizer state");
    static_assert(sizeof(ParserState) == 152 && offsetof(ParserState, text.buffer) == 88,
                  "gumbo 0.10.1's parser state");
    const auto earlyBlockOf = [this](const void* pointer, size_t size) {
        for (size_t k = 0; k < earlyCount_; ++k)
            if (early_[k].pointer && early_[k].pointer == pointer && early_[k].size == size)
                return true;
        return false;
    };
    // A vector of the parser's as it starts: its data a block taken early,
    // of its capacity.
    const auto isFreshVector = [&](const GumboVector& vector) {
        return vector.capacity > 0 && vector.length <= vector.capacity
               && earlyBlockOf(vector.data, size_t(vector.capacity) * sizeof(void*));
    };
    const TokenizerState* tokenizer = nullptr;
    const ParserState* parser = nullptr;
    for (size_t k = 0; k < earlyCount_; ++k) {
        const char* block = early_[k].pointer;
        if (!block)
            continue;
        if (early_[k].size == sizeof(TokenizerState)) {
            const auto* candidate = reinterpret_cast<const TokenizerState*>(block);
            if (candidate->input.end == text_.data() + text_.size() && candidate->input.start >= text_.data()
                && candidate->input.start <= candidate->input.end)
                tokenizer = candidate;
        } else if (early_[k].size == sizeof(ParserState)) {
            const auto* candidate = reinterpret_cast<const ParserState*>(block);
            if (isFreshVector(candidate->openElements) && isFreshVector(candidate->activeFormattingElements)
                && isFreshVector(candidate->templateInsertionModes))
                parser = candidate;
        }
    }
    if (tokenizer && parser) {
        tokenizer_ = tokenizer;
        parser_ = parser;
        lastTextLength_ = parser->text.buffer.length;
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

// The foreign elements at the top of the stack, and the bytes of their names
// (each read up to its end when an end tag there is compared with them).
GumboArena::ForeignRun GumboArena::foreignRun() const
{
    const GumboVector& open = parser_->openElements;
    ForeignRun run;
    for (unsigned k = open.length; k-- > 0;) {
        const GumboNode* node = static_cast<const GumboNode*>(open.data[k]);
        if (node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML)
            break;
        ++run.elements;
        run.nameBytes += 1 + nameLength(node);
    }
    return run;
}

// What adding an element to the list of formatting elements cost: each
// element listed since the last marker was looked at, and one of the same tag
// and as many attributes had each of its attributes looked for by name among
// the new element's (names compared up to their ends).
uint64_t GumboArena::formattingComparisons(const GumboNode* added) const
{
    const GumboVector& list = parser_->activeFormattingElements;
    const GumboElement& element = added->v.element;
    const uint64_t count = element.attributes.length;
    uint64_t steps = 0;
    for (unsigned k = list.length - 1; k-- > 0;) {
        const GumboNode* listed = static_cast<const GumboNode*>(list.data[k]);
        if (!isElement(listed))
            break;
        steps = plus(steps, kReadElement);
        const GumboElement& other = listed->v.element;
        if (other.tag != element.tag || other.tag_namespace != element.tag_namespace
            || other.attributes.length != count)
            continue;
        // Each attribute looked for by name among the new element's (names
        // compared up to their ends), and its value compared.
        uint64_t names = 0;
        for (unsigned a = 0; a < other.attributes.length; ++a)
            names += std::strlen(static_cast<const GumboAttribute*>(other.attributes.data[a])->name);
        steps = plus(steps, plus(times(count, kLookedUpAttribute + count * kComparedName), times(count, names)));
    }
    return steps;
}

// A node taken before this block: an element the parser made again.
uint64_t GumboArena::chargeClone(const GumboNode* node, uint64_t depth, uint64_t listed)
{
    int flags = 0;
    switch (kindOfNodeBlock(node, &flags)) {
    case UnwrittenBlock:
        // Not a node (a clone's sixteen attributes' vector, say): nothing
        // the parser did is read from it.
        return 0;
    case OtherBlock:
        remaking_ = false;
        return 0;
    case ElementBlock:
        break;
    }
    if (flags & GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT) {
        // The parser walked back through the list, searching the stack (as it
        // stood before the first of these) for each element it now remakes.
        if (!remaking_ || depth != remadeBase_ + remade_) {
            remaking_ = true;
            remadeBase_ = depth;
            remade_ = 0;
        }
        ++remade_;
        return pointerCompares(remadeBase_);
    }
    remaking_ = false;
    // The adoption of misnested content walks the stack for each element it
    // copies, and looks the element up in the stack and the list.
    if (flags & GUMBO_INSERTION_ADOPTION_AGENCY_CLONED)
        return plus(times(depth, kReadElement), pointerCompares(depth + listed));
    return 0;
}

// A name of the tag being read, compared with each earlier one.
uint64_t GumboArena::namesCompared() const
{
    return plus(times(tagAttributes_, kComparedName), tagNameBytes_ / kMeasuredBytes);
}

uint64_t GumboArena::chargeTag(size_t size, uint64_t depth, uint64_t listed)
{
    const auto& tag = tokenizer_->tag;
    uint64_t step = 0;
    // A tag begins: its attributes' vector is being made, the first letter of
    // its name read. The parser will look through the stack and the list,
    // except where the current node is foreign: a start tag there walks only
    // the elements below the foreign ones, if it closes them; an end tag is
    // compared with the current node's name, and only one that does not match
    // it (a parse error) is compared with every foreign element's and then
    // walks the stack.
    if (size == sizeof(void*) && tag.buffer.length == 1 && tag.attributes.length == 0 && tag.attributes.capacity == 1) {
        remaking_ = false;
        const auto& opening = tokenizer_->temporaryBuffer;
        const bool endTag = opening.data && opening.length == 2 && opening.data[1] == '/';
        const GumboNode* top
            = depth > 0 ? static_cast<const GumboNode*>(parser_->openElements.data[depth - 1]) : nullptr;
        foreignTag_ = None;
        if (!top || top->v.element.tag_namespace == GUMBO_NAMESPACE_HTML || (!endTag && takesHtmlStartTags(top)))
            step = times(depth + listed, kReadElement);
        else if (endTag) {
            step = 1 + nameLength(top);
            foreignTag_ = EndTag;
        } else
            foreignTag_ = StartTag;
    }
    if (!tag.attributes.data) {
        tagOpen_ = false;
        return step;
    }
    if (!tagOpen_ || tag.attributes.length < tagAttributes_) {
        tagOpen_ = true;
        tagAttributes_ = 0;
        tagNameBytes_ = 0;
    }
    if (tag.attributes.length > limits_.attributesPerElement)
        abandon(TooManyAttributes);
    // Each name was compared with every earlier one of the tag; those of an
    // "html" or "body" tag are looked for among the element's too.
    uint64_t merged = 0;
    if (tag.tag == GUMBO_TAG_HTML && output_->root)
        merged = output_->root->v.element.attributes.length;
    else if (tag.tag == GUMBO_TAG_BODY && body_)
        merged = body_->v.element.attributes.length;
    for (; tagAttributes_ < tag.attributes.length; ++tagAttributes_) {
        step = plus(step, plus(namesCompared(), times(merged, kComparedName)));
        tagNameBytes_ += std::strlen(static_cast<const GumboAttribute*>(tag.attributes.data[tagAttributes_])->name);
    }
    return step;
}

uint64_t GumboArena::chargeText(size_t size, uint64_t depth, uint64_t listed)
{
    const ParserState& state = *parser_;
    const StringBuffer& text = state.text.buffer;
    const size_t from = text.length >= lastTextLength_ ? lastTextLength_ : 0;
    lastTextLength_ = text.length;
    if (from == text.length || listed == 0 || state.insertionMode == kTextInsertionMode)
        return 0;
    // Each character in the body looks for the last formatting element among
    // the open ones (unless the list ends at a marker).
    if (!isElement(static_cast<const GumboNode*>(state.activeFormattingElements.data[listed - 1])))
        return 0;
    uint64_t characters = 0;
    for (size_t at = from; at < text.length; ++at)
        characters += (static_cast<unsigned char>(text.data[at]) & 0xC0) != 0x80;
    remaking_ = false;
    const uint64_t step = pointerCompares(times(characters, depth));
    // Text takes no block until its buffer is full: the parser may gather
    // as much again, with as much work for each character, before the arena
    // sees it next. A parse whose budget cannot cover that is left now.
    // This block may be the buffer's next room, twice what it has (a
    // character takes at most four bytes).
    const size_t room = size >= 2 * text.capacity && text.length + 4 >= text.capacity ? size : text.capacity;
    const uint64_t gathering
        = std::min<uint64_t>(room - text.length, text_.data() + text_.size() - tokenizer_->input.start);
    if (plus(plus(work_, step), pointerCompares(times(gathering, depth))) > limits_.work)
        abandon(TooMuchWork);
    return step;
}

uint64_t GumboArena::chargeParser(size_t size)
{
    const ParserState& state = *parser_;
    const uint64_t depth = state.openElements.length;
    const uint64_t listed = state.activeFormattingElements.length;
    uint64_t step = 0;
    if (previousNode_) {
        step = plus(step, chargeClone(previousNode_, depth, listed));
        previousNode_ = nullptr;
    }
    step = plus(step, chargeTag(size, depth, listed));

    const size_t errors = output_->errors.length;
    if (errors != errorsSeen_) {
        const uint64_t added = errors > errorsSeen_ ? errors - errorsSeen_ : 0;
        errorsSeen_ = errors;
        // An error while a tag is read may be a repeated attribute name,
        // compared with every earlier one of the tag.
        if (tagOpen_)
            step = plus(step, times(added, namesCompared()));
        // A parse error of the tree builder copies the stack: this block,
        // taken right after, holds the copy.
        if (depth > 0 && size == depth * sizeof(void*))
            step = plus(step, times(depth, copyWeight(depth)));
        // Recording an error: its block, taken from a heap the parse has
        // spread, and its place in the list.
        step = plus(step, times(added, kRecordedError));
        // A tag read where the current node is foreign is a parse error
        // where it walks the stack, which it has not changed yet.
        if (foreignTag_ != None) {
            const ForeignRun run = foreignRun();
            if (foreignTag_ == EndTag)
                step = plus(step, plus(times(depth + listed, kReadElement), run.nameBytes));
            else
                step = plus(step, times(depth - run.elements + listed, kReadElement));
            foreignTag_ = None;
        }
    }

    step = plus(step, chargeText(size, depth, listed));

    const GumboNode* last
        = listed > 0 ? static_cast<const GumboNode*>(state.activeFormattingElements.data[listed - 1]) : nullptr;
    if (last != lastFormatting_) {
        lastFormatting_ = last;
        // A formatting element added; those made again by the parser are not
        // compared with the others.
        if (last && isElement(last)
            && !(last->parse_flags
                 & (GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT | GUMBO_INSERTION_ADOPTION_AGENCY_CLONED)))
            step = plus(step, formattingComparisons(last));
    }

    if (output_->root && !checkMergedAttributes())
        abandon(TooManyAttributes);
    return step;
}

void GumboArena::charge(size_t size)
{
    uint64_t step = kBlock + size / kWrittenBytes;
    if (!parser_ && output_ && !finished_) {
        locateParserState();
        if (!parser_ && output_->root)
            abandon(Unmeasured);
    }
    if (parser_)
        step = plus(step, chargeParser(size));
    work_ = plus(work_, step);
    if (work_ > limits_.work)
        abandon(TooMuchWork);
    if (parser_)
        dropRecordedErrors();
}

// Nothing reads the errors the parser records, but it must record them (with
// none recorded, its tokenizer glues a repeated attribute's name to the next
// one's). All but the last, which the parser may still be filling in, are
// let go of, so a page of errors holds no more than its tree. Each is read as
// gumbo 0.10.1 lays it out only once its block, its type and the blocks it
// owns fit that layout; otherwise the parse is left as unmeasured rather
// than let go of what may be no block.
void GumboArena::dropRecordedErrors()
{
    GumboVector& errors = output_->errors;
    if (errors.length < 2)
        return;
    for (unsigned k = 0; k + 1 < errors.length; ++k) {
        if (droppedErrorHook_)
            droppedErrorHook_(&errors.data[k]);
        const auto* error = static_cast<const GumboErrorRecord*>(errors.data[k]);
        if (!isLiveBlock(error, sizeof(GumboErrorRecord)) || error->type < 0
            || error->type > GumboErrorRecord::kLastType)
            abandon(Unmeasured);
        if (error->type == GumboErrorRecord::kTreeBuilder
            || error->type == GumboErrorRecord::kUnacknowledgedSelfClosing) {
            // The copy of the stack: as many open elements as it was made
            // with room for, in a block of that room (none for an empty
            // stack).
            const GumboVector& stack = error->v.treeBuilder.openElements;
            if (stack.length > stack.capacity
                || (stack.capacity == 0 ? stack.data != nullptr
                                        : !isLiveBlock(stack.data, size_t(stack.capacity) * sizeof(void*))))
                abandon(Unmeasured);
            release(stack.data);
        } else if (error->type == GumboErrorRecord::kRepeatedAttribute) {
            // A copy of the name, ended within its block.
            const char* name = error->v.repeatedAttribute.name;
            const size_t room = blockRoom(name);
            const size_t length = lengthWithin(name, room);
            if (length == room || !isLiveBlock(name, length + 1))
                abandon(Unmeasured);
            release(name);
        }
        release(error);
    }
    errors.data[0] = errors.data[errors.length - 1];
    errors.length = 1;
    errorsSeen_ = 1;
}

void* GumboArena::allocate(void* user, size_t size)
{
    auto* arena = static_cast<GumboArena*>(user);
    arena->charge(size);
    void* pointer = arena->take(size);
    if (arena->earlyCount_ < kEarlyBlocks) {
        // Read before the parser has filled them in: start them empty. The
        // first block is the output, whose root tells when the tree has
        // begun.
        std::memset(pointer, 0, size);
        if (arena->earlyCount_ == 0 && size == sizeof(GumboOutput))
            arena->output_ = static_cast<GumboOutput*>(pointer);
        arena->early_[arena->earlyCount_++] = Early{static_cast<const char*>(pointer), size};
    }
    if (size == sizeof(GumboNode)) {
        markUnwritten(pointer);
        arena->previousNode_ = static_cast<const GumboNode*>(pointer);
    }
    return pointer;
}

void GumboArena::deallocate(void* user, void* pointer)
{
    if (!pointer)
        return;
    auto* arena = static_cast<GumboArena*>(user);
    if (pointer == arena->parser_ || pointer == arena->tokenizer_) {
        // The parser is done with its state; nothing more is read from it.
        arena->parser_ = nullptr;
        arena->tokenizer_ = nullptr;
        arena->finished_ = true;
    }
    if (pointer == arena->previousNode_)
        arena->previousNode_ = nullptr;
    if (pointer == arena->body_) {
        arena->body_ = nullptr;
        arena->bodySearchedTo_ = std::numeric_limits<size_t>::max();
    }
    if (!arena->parser_ && !arena->finished_)
        for (size_t k = 0; k < arena->earlyCount_; ++k)
            if (arena->early_[k].pointer == pointer)
                arena->early_[k].pointer = nullptr;

    arena->giveBack(pointer);
}

uint64_t GumboArena::freeMarkForTesting()
{
    return kFreeMark;
}

void GumboArena::release(const void* block)
{
    deallocate(this, const_cast<void*>(block));
}

GumboOutput* GumboArena::parse(GumboOptions& options, std::string_view text)
{
    options.allocator = allocate;
    options.deallocator = deallocate;
    options.userdata = this;
    text_ = text;
    std::jmp_buf escape;
    escape_ = &escape;
    if (setjmp(escape) != 0) {
        escape_ = nullptr;
        parser_ = nullptr;
        tokenizer_ = nullptr;
        output_ = nullptr;
        freeAll();
        return nullptr;
    }
    GumboOutput* output = gumbo_parse_with_options(&options, text.data(), text.size());
    escape_ = nullptr;
    parser_ = nullptr;
    tokenizer_ = nullptr;
    // Only the copy is left, and it takes no block: neither the spares nor
    // a large block it lets go of are kept.
    finished_ = true;
    letSparesGo();
    return output;
}

} // namespace tesvara::shim
