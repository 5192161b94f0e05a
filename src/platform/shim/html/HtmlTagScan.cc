#include "platform/shim/html/HtmlTagScan.h"

#include <algorithm>
#include <cstring>

namespace tesvara::shim {

namespace {

// The tokenizer's states inside a tag.
enum State {
    TagName,
    BeforeName,
    Name,
    AfterName,
    BeforeValue,
    DoubleQuoted,
    SingleQuoted,
    Unquoted,
    AfterQuoted,
    SelfClosing,
    kStates,
    Closed = kStates
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The state after `c`, and whether `c` begins an attribute name.
State next(State state, char c, bool& startsName)
{
    startsName = false;
    const auto beforeName = [&]() {
        if (isSpace(c))
            return BeforeName;
        if (c == '/')
            return SelfClosing;
        if (c == '>')
            return Closed;
        startsName = true;
        return Name;
    };
    switch (state) {
    case TagName:
        return isSpace(c) ? BeforeName : c == '/' ? SelfClosing : c == '>' ? Closed : TagName;
    case BeforeName:
    case AfterQuoted:
    case SelfClosing:
        // After a quoted value or a "/", anything but space, "/" and ">"
        // begins a name as it does before one.
        if (state == SelfClosing && c == '>')
            return Closed;
        return beforeName();
    case Name:
        return isSpace(c) ? AfterName : c == '/' ? SelfClosing : c == '=' ? BeforeValue : c == '>' ? Closed : Name;
    case AfterName: {
        if (c == '=')
            return BeforeValue;
        const State after = beforeName();
        return after == BeforeName ? AfterName : after;
    }
    case BeforeValue:
        return isSpace(c) ? BeforeValue : c == '"' ? DoubleQuoted : c == '\'' ? SingleQuoted : c == '>' ? Closed : Unquoted;
    case DoubleQuoted:
        return c == '"' ? AfterQuoted : DoubleQuoted;
    case SingleQuoted:
        return c == '\'' ? AfterQuoted : SingleQuoted;
    case Unquoted:
        return isSpace(c) ? BeforeName : c == '>' ? Closed : Unquoted;
    default:
        return Closed;
    }
}

} // namespace

HtmlTagScan HtmlTagScan::run(std::string_view text, size_t attributeLimit)
{
    HtmlTagScan scan;
    // For each state, the most names any tag read so far in that state has
    // written (-1: no tag is in it); tags in the same state read the rest
    // alike, so only the most matters. In the tag name state, the longest
    // name so far of a tag in it.
    long names[kStates];
    long nameLength = 0;
    std::fill(names, names + kStates, -1);
    bool anyOpen = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (anyOpen) {
            long after[kStates];
            std::fill(after, after + kStates, -1);
            long afterLength = -1;
            anyOpen = false;
            for (int s = 0; s < kStates; ++s) {
                if (names[s] < 0)
                    continue;
                bool startsName;
                const State to = next(State(s), c, startsName);
                if (to == Closed)
                    continue;
                const long count = names[s] + (startsName ? 1 : 0);
                after[to] = std::max(after[to], count);
                if (to == TagName)
                    afterLength = std::max(afterLength, nameLength + 1);
                anyOpen = true;
                if (size_t(count) > scan.mostAttributes) {
                    scan.mostAttributes = count;
                    if (scan.mostAttributes > attributeLimit)
                        return scan;
                }
            }
            std::copy(after, after + kStates, names);
            nameLength = afterLength;
            scan.longestName = std::max<size_t>(scan.longestName, std::max(0L, nameLength));
        }
        // A tag opens at "<" or "</" before a letter; its first letter is
        // read in the tag name state.
        if (c == '<' || (c == '/' && i > 0 && text[i - 1] == '<')) {
            if (i + 1 < n && isAsciiAlpha(text[i + 1])) {
                nameLength = names[TagName] < 0 ? 0 : nameLength;
                names[TagName] = std::max(names[TagName], 0L);
                anyOpen = true;
            }
            continue;
        }
        if (!anyOpen) {
            // Nothing is open: on to the next "<".
            const void* found = std::memchr(text.data() + i + 1, '<', n - i - 1);
            if (!found)
                break;
            i = static_cast<const char*>(found) - text.data() - 1;
        }
    }
    return scan;
}

} // namespace tesvara::shim
