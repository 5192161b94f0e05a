#pragma once

#include <gumbo.h>

#include <cstddef>

namespace tesvara::shim {

// An error gumbo records, as its 0.10.1 release lays it out (the library
// keeps the type private; the build accepts no other release). A
// tree-builder error holds its copy of the stack of open elements, a repeated
// attribute the name: blocks of their own, which GumboArena lets go of.
struct GumboErrorRecord {
    // The kinds of error that own blocks of their own.
    static constexpr int kRepeatedAttribute = 24;
    static constexpr int kTreeBuilder = 40;
    static constexpr int kUnacknowledgedSelfClosing = 41;
    static constexpr int kLastType = kUnacknowledgedSelfClosing;

    int type;
    GumboSourcePosition position;
    const char* originalText;
    union {
        struct {
            const char* name;
            unsigned originalIndex;
            unsigned newIndex;
        } repeatedAttribute;
        struct {
            int inputType;
            int inputTag;
            int insertionMode;
            GumboVector openElements;
        } treeBuilder;
    } v;
};

static_assert(sizeof(GumboErrorRecord) == 56 && offsetof(GumboErrorRecord, v.treeBuilder.openElements) == 40,
              "gumbo 0.10.1's error record");

} // namespace tesvara::shim
