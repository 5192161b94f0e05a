// test-labels: platform-dom hostile-input
#include "platform/shim/html/GumboArena.h"

#include <gtest/gtest.h>

#include <gumbo.h>

#include <string>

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

uint64_t workOf(const std::string& html)
{
    GumboArena::Limits limits;
    limits.memoryBytes = size_t(1) << 30;
    limits.work = ~uint64_t(0);
    limits.attributesPerElement = 512;
    GumboArena arena(limits);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = -1;
    EXPECT_TRUE(arena.parse(options, html)) << html.substr(0, 40);
    EXPECT_EQ(arena.outcome(), GumboArena::Parsed);
    return arena.work();
}

// The arena finds the parser's stack of open elements in its state: nested
// elements cost it in the square of their number, siblings in their number.
TEST(GumboArenaTest, ChargesTheParsersStack)
{
    const uint64_t nested = workOf(repeat("<div>", 2000));
    const uint64_t siblings = workOf(repeat("<div></div>", 2000));
    EXPECT_GT(nested, uint64_t(2000) * 2000 / 2);
    EXPECT_LT(siblings, uint64_t(2000) * 50);

    // Text under a formatting element is charged as deep as the stack.
    const uint64_t shallowText = workOf("<b>" + std::string(100000, 'x'));
    const uint64_t deepText = workOf(repeat("<div>", 100) + "<b>" + std::string(100000, 'x'));
    EXPECT_GT(deepText - shallowText, uint64_t(100000) * 90);
}

TEST(GumboArenaTest, LeavesTheParseAtEachBudget)
{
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
