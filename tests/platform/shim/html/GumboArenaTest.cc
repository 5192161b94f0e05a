// test-labels: platform-dom hostile-input
#include "platform/shim/html/ChunkPool.h"
#include "platform/shim/html/GumboArena.h"
#include "platform/shim/html/GumboErrorRecord.h"
#include "support/HostilePages.h"
#include "support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <gumbo.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace tesvara::shim;

namespace {

std::string repeat(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// "html" tags, each adding an attribute to the one element.
std::string htmlTagsAdding(int count)
{
    std::string html;
    for (int i = 0; i < count; ++i)
        html += "<html a" + std::to_string(i) + ">";
    return html;
}

// Room for any page of these tests.
GumboArena::Limits roomyLimits()
{
    GumboArena::Limits limits;
    limits.memoryBytes = size_t(1) << 30;
    limits.work = ~uint64_t(0);
    limits.attributesPerElement = 512;
    return limits;
}

uint64_t workOf(const std::string& html)
{
    GumboArena arena(roomyLimits());
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = -1;
    EXPECT_TRUE(arena.parse(options, html)) << html.substr(0, 40);
    EXPECT_EQ(arena.outcome(), GumboArena::Parsed);
    return arena.work();
}

// The arena finds the parser's stack of open elements in its state: each tag
// is charged a walk through it, so nested elements cost in the square of
// their number and siblings in their number.
TEST(GumboArenaTest, ChargesTheParsersStack)
{
    const uint64_t nested = workOf(repeat("<div>", 2000));
    const uint64_t siblings = workOf(repeat("<div></div>", 2000));
    EXPECT_GT(nested, uint64_t(8) * 2000 * 2000 / 2);
    EXPECT_LT(siblings, uint64_t(2000) * 500);

    // Text under a formatting element is charged a search of the stack for
    // each character (two pointers compared a step).
    const uint64_t shallowText = workOf("<b>" + std::string(100000, 'x'));
    const uint64_t deepText = workOf(repeat("<div>", 100) + "<b>" + std::string(100000, 'x'));
    EXPECT_GT(deepText - shallowText, uint64_t(100000) * 100 / 2);
    // Characters, not bytes: the same text in three-byte characters costs
    // no more.
    std::string wide;
    for (int i = 0; i < 100000; ++i)
        wide += "\xe4\xb8\xad";
    EXPECT_LT(workOf(repeat("<div>", 100) + "<b>" + wide), deepText + deepText / 2);
}

// Work the parser does without taking a block for it is charged where the
// arena sees it next.
TEST(GumboArenaTest, ChargesWhatTheParserDoesBetweenItsBlocks)
{
    // Each repeat of an attribute name is compared with every earlier name
    // of its tag, each measured to its end (8 bytes a step).
    const std::string longName(20000, 'g');
    const uint64_t shortFirst = workOf("<b g" + repeat(" z", 2000) + ">");
    const uint64_t longFirst = workOf("<b " + longName + repeat(" z", 2000) + ">");
    EXPECT_GT(longFirst - shortFirst, uint64_t(2000) * 20000 / 16);

    // A tokenizer's error (here a control character) is no copy of the
    // stack: under 1,000 open elements it costs what a character costs.
    const std::string deep = repeat("<div>", 1000);
    const uint64_t plain = workOf(deep + std::string(10000, 'a'));
    const uint64_t controls = workOf(deep + std::string(10000, '\x01'));
    EXPECT_LT(controls - plain, uint64_t(10000) * 200);
    EXPECT_GT(controls - plain, uint64_t(10000) * 40);

    // Formatting elements opened again after their block closed are charged
    // for what is copied, not for the whole stack and list at each copy:
    // opening 1,000 again (in a block that closes them) costs a few hundred
    // steps each.
    std::string closed = "<div>";
    for (int i = 0; i < 1000; ++i)
        closed += "<b class=c" + std::to_string(i) + ">";
    closed += "</div>";
    const uint64_t reopened = workOf(closed + "<div>x</div>") - workOf(closed + "<div></div>");
    EXPECT_LT(reopened, uint64_t(1000) * 500);
    EXPECT_GT(reopened, uint64_t(1000) * 100);
}

// The parser records every error, but nothing reads them: the arena lets go
// of each (with its copy of the stack) once the next is recorded, so a page
// of errors holds no more than one of a few.
TEST(GumboArenaTest, HoldsNoErrorsBeyondTheLast)
{
    GumboArena::Limits limits;
    limits.memoryBytes = size_t(1) << 30;
    limits.work = ~uint64_t(0);
    limits.attributesPerElement = 512;
    const auto heldAfter = [&](const std::string& html) {
        GumboArena arena(limits);
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = -1;
        const GumboOutput* output = arena.parse(options, html);
        EXPECT_TRUE(output);
        EXPECT_LE(output ? output->errors.length : 0, 1u);
        return arena.heldBytes();
    };
    const std::string deep = "<body>" + repeat("<div>", 100);
    // A NUL in the body is a tokenizer's error and a tree builder's, with its
    // copy of the 102 open elements; a repeated attribute keeps its name.
    const size_t fewNuls = heldAfter(deep + std::string(10, '\0'));
    EXPECT_LT(heldAfter(deep + std::string(200000, '\0')), fewNuls + 4096);
    const size_t fewRepeats = heldAfter(deep + "<p" + repeat(" a", 10) + ">");
    EXPECT_LT(heldAfter(deep + "<p" + repeat(" a", 20000) + ">"), fewRepeats + 4096);
}

int alteration = 0;
const char notABlock[64] = "a name";

void alterError(void** slot)
{
    auto* error = static_cast<GumboErrorRecord*>(*slot);
    switch (alteration) {
    case 1:
        error->type = 1000;
        break;
    case 2:
        if (error->type == GumboErrorRecord::kTreeBuilder)
            error->v.treeBuilder.openElements.capacity *= 64;
        break;
    case 3:
        if (error->type == GumboErrorRecord::kTreeBuilder)
            error->v.treeBuilder.openElements.data = reinterpret_cast<void**>(const_cast<char*>(notABlock));
        break;
    case 4:
        // Another block of the parser's, of another size: the copy of the
        // stack.
        if (error->type == GumboErrorRecord::kTreeBuilder)
            *slot = error->v.treeBuilder.openElements.data;
        break;
    case 5:
        if (error->type == GumboErrorRecord::kRepeatedAttribute)
            error->v.repeatedAttribute.name = notABlock;
        break;
    }
}

// The arena frees what an error record holds only once the record reads as
// gumbo 0.10.1 lays it out: its block's size, its type, its copy of the
// stack within its block. Otherwise the parse is left as unmeasured.
TEST(GumboArenaTest, ChecksEachErrorItLetsGoOf)
{
    const std::string nuls = "<body>" + repeat("<div>", 20) + std::string(100, '\0');
    const std::string repeats = repeat("<p a a>", 100);
    const struct {
        int alteration;
        const std::string& html;
        GumboArena::Outcome outcome;
    } cases[] = {
        {0, nuls, GumboArena::Parsed},
        {0, repeats, GumboArena::Parsed},
        {1, nuls, GumboArena::Unmeasured},
        {2, nuls, GumboArena::Unmeasured},
        {3, nuls, GumboArena::Unmeasured},
        {4, nuls, GumboArena::Unmeasured},
        {5, repeats, GumboArena::Unmeasured},
    };
    for (const auto& c : cases) {
        GumboArena arena(roomyLimits());
        alteration = c.alteration;
        arena.onDroppedErrorForTesting(alterError);
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = -1;
        const bool parsed = arena.parse(options, c.html) != nullptr;
        EXPECT_EQ(parsed, c.outcome == GumboArena::Parsed) << c.alteration;
        EXPECT_EQ(arena.outcome(), c.outcome) << c.alteration;
    }
}

// Every small chunk that may wait holds the two words, one after the other,
// through its first 64 KB: the next parse carves its blocks from them (the
// pool emptied first, so that no other chunk waits).
void fillWaitingChunks(uint64_t even, uint64_t odd)
{
    const size_t filled = size_t(64) << 10;
    std::vector<ChunkPool::Chunk> used;
    for (size_t k = 0; k < ChunkPool::kMostWaitingSmallChunks; ++k) {
        used.push_back(ChunkPool::take(false));
        ASSERT_TRUE(used.back().memory);
        ASAN_UNPOISON_MEMORY_REGION(used.back().memory, filled);
        for (size_t at = 0; at < filled; at += 2 * sizeof even) {
            std::memcpy(used.back().memory + at, &even, sizeof even);
            std::memcpy(used.back().memory + at + sizeof even, &odd, sizeof odd);
        }
        used.back().touched = std::max(used.back().touched, filled);
    }
    for (const ChunkPool::Chunk& chunk : used)
        ChunkPool::give(chunk);
}

// Chunks come back from the pool holding what their last parse left, free
// blocks' marks included: a block carved where a free one was is still read
// as in use. (An error's copy of a stack of one element, and a repeated
// attribute's name, leave that word of their block unwritten.)
TEST(GumboArenaTest, ReadsBlocksAsInUseInChunksUsedBefore)
{
    const uint64_t mark = GumboArena::freeMarkForTesting();
    // A doctype before the head: an error with the stack of the one "html".
    for (const std::string& html : {std::string("<html><!doctype html><!doctype html>"), "<p a a>" + repeat("<p b b>", 3)}) {
        fillWaitingChunks(mark, mark);
        GumboArena arena(roomyLimits());
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = -1;
        EXPECT_TRUE(arena.parse(options, html)) << html;
        EXPECT_EQ(arena.outcome(), GumboArena::Parsed) << html;
    }
}

// A block of a node's size that the parser has not filled yet is never read
// as a node, whatever its chunk held before: the copy of a bold element of
// sixteen attributes takes a vector of a node's size right after its node,
// and the work charged for the page is the same after chunks that held
// nothing, or in every block of that size a copied or an adopted element.
TEST(GumboArenaTest, ChargesTheSameWhateverTheChunksHeldBefore)
{
    static_assert(offsetof(GumboNode, type) % 16 == 0 && offsetof(GumboNode, parse_flags) % 16 == 8,
                  "a node's type and flags fall on the two words as filled");
    const std::string html = tesvara::test::sixteenAttributeBoldsReopened(200, 20);
    fillWaitingChunks(0, 0);
    const uint64_t fresh = workOf(html);
    // A block's type is its first word, its flags the low half of its
    // fourth.
    for (const uint64_t flags : {GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT, GUMBO_INSERTION_ADOPTION_AGENCY_CLONED}) {
        fillWaitingChunks(GUMBO_NODE_ELEMENT, GUMBO_INSERTION_BY_PARSER | flags);
        EXPECT_EQ(workOf(html), fresh) << flags;
    }
}

// The count bounds what the process holds for the parse, though the parser
// lets go of its blocks in another order than it took them: each nobr
// element's adoption by the next copies it and lets the one before go, among
// blocks still in use.
TEST(GumboArenaTest, CountsAtLeastWhatTheProcessHolds)
{
    std::string html = "<body>";
    while (html.size() < (size_t(2) << 20))
        html += "<nobr>x";
    GumboArena arena(roomyLimits());
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = -1;
    const size_t before = tesvara::test::processStatusBytes("VmRSS");
    const GumboOutput* output = arena.parse(options, html);
    ASSERT_TRUE(output);
    const size_t after = tesvara::test::processStatusBytes("VmRSS");
    const size_t grown = after - std::min(before, after);
    EXPECT_GT(arena.heldBytes(), size_t(20) << 20);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow of the poisoned blocks, an eighth of them.
    const size_t shadow = arena.heldBytes() / 8;
#else
    const size_t shadow = 0;
#endif
    EXPECT_LE(grown, arena.heldBytes() + shadow + (size_t(1) << 20));
    EXPECT_GE(arena.peakBytes(), arena.heldBytes());
}

// A block that grows is copied to one twice its size, and the mapping it
// leaves goes once the parse takes more memory: a parse whose blocks only
// grow peaks at what it ends with, and one of a long text at the buffer the
// parser gathers the text in (which doubles from five bytes) and the text's
// string made from it (each counted with the eighth more room its mapping
// has). Once the parse is over, a large block of the output is unmapped as
// soon as it is let go of.
TEST(GumboArenaTest, KeepsNoOldCopyOfAGrowingBlock)
{
    const size_t slack = size_t(1) << 20;
    {
        // The body's list of children is copied to twice its size again
        // and again, the last time with a third of its breaks to come.
        GumboArena arena(roomyLimits());
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = -1;
        const std::string breaks = repeat("<br>", 3 << 17);
        ASSERT_TRUE(arena.parse(options, breaks));
        EXPECT_LE(arena.peakBytes(), arena.heldBytes() + slack);
    }
    const std::string text(size_t(8) << 20, 'x');
    size_t buffer = 5;
    while (buffer < text.size())
        buffer *= 2;
    const std::string html = "<pre>" + text;
    GumboArena arena(roomyLimits());
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = -1;
    const GumboOutput* output = arena.parse(options, html);
    ASSERT_TRUE(output);
    EXPECT_LE(arena.peakBytes(), (buffer + text.size()) / 8 * 9 + slack);
    const GumboVector& body = static_cast<const GumboNode*>(output->root->v.element.children.data[1])->v.element.children;
    ASSERT_EQ(body.length, 1u);
    const GumboVector& pre = static_cast<const GumboNode*>(body.data[0])->v.element.children;
    ASSERT_EQ(pre.length, 1u);
    const GumboNode* string = static_cast<const GumboNode*>(pre.data[0]);
    ASSERT_EQ(string->type, GUMBO_NODE_TEXT);
    const size_t held = arena.heldBytes();
    EXPECT_LE(held, text.size() / 8 * 9 + slack);
    arena.release(string->v.text.text);
    EXPECT_LE(arena.heldBytes() + text.size(), held);
}

// Where the current node is foreign, a tag costs the parser no walk through
// the foreign elements unless it is an end tag that does not match it.
TEST(GumboArenaTest, ChargesForeignElementsWhereTheParserWalksThem)
{
    const uint64_t closed = workOf("<body>" + repeat("<svg>", 3000) + repeat("</svg>", 3000));
    EXPECT_LT(closed, uint64_t(6000) * 200);
    const uint64_t unmatched = workOf("<body>" + repeat("<svg>", 3000) + repeat("</x>", 100));
    EXPECT_GT(unmatched - workOf("<body>" + repeat("<svg>", 3000)), uint64_t(100) * 3000 * 8);
}

TEST(GumboArenaTest, LeavesTheParseAtEachBudget)
{
    std::string ignoredRows;
    for (int i = 0; i < 600; ++i)
        ignoredRows += "<tr class=row id=r" + std::to_string(i) + "><td class=cell>x";
    const struct {
        std::string html;
        size_t memoryBytes;
        uint64_t work;
        GumboArena::Outcome outcome;
    } cases[] = {
        {repeat("<p>x</p>", 100000), size_t(1) << 20, ~uint64_t(0), GumboArena::OutOfMemory},
        {repeat("<div>", 10000), size_t(1) << 30, 1000000, GumboArena::TooMuchWork},
        {htmlTagsAdding(600), size_t(1) << 30, ~uint64_t(0), GumboArena::TooManyAttributes},
        {htmlTagsAdding(500), size_t(1) << 30, ~uint64_t(0), GumboArena::Parsed},
        // Attributes count on their own tag: rows the parser ignores carry
        // theirs to no element.
        {ignoredRows, size_t(1) << 30, ~uint64_t(0), GumboArena::Parsed},
        {repeat("<html lang=en>", 600), size_t(1) << 30, ~uint64_t(0), GumboArena::Parsed},
        {"<img" + repeat(" a", 600) + repeat(" b", 1) + ">", size_t(1) << 30, ~uint64_t(0), GumboArena::Parsed},
    };
    for (const auto& c : cases) {
        GumboArena::Limits limits;
        limits.memoryBytes = c.memoryBytes;
        limits.work = c.work;
        limits.attributesPerElement = 512;
        GumboArena arena(limits);
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = -1;
        const bool parsed = arena.parse(options, c.html) != nullptr;
        EXPECT_EQ(parsed, c.outcome == GumboArena::Parsed) << c.html.substr(0, 40);
        EXPECT_EQ(arena.outcome(), c.outcome) << c.html.substr(0, 40);
    }
}

} // namespace
