#include "platform/shim/xml/XmlTagScan.h"

#include <cstring>

namespace tesvara::shim {

namespace {

const char kTooManyAttributes[] = "too many attributes on one element";
const char kTooManyNames[] = "too many names in one declaration";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The position after the first occurrence of the needle at or after from, or
// the end of the text.
size_t skipPast(std::string_view text, size_t from, const char* needle)
{
    const size_t found = text.find(needle, from);
    return found == std::string_view::npos ? text.size() : found + std::strlen(needle);
}

// The position after the quoted literal whose opening quote is at from.
size_t skipLiteral(std::string_view text, size_t from)
{
    const size_t close = text.find(text[from], from + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
}

// One pass over the text, ending at the first limit broken.
class Scan {
public:
    Scan(std::string_view text, size_t maxAttributes, size_t maxNames)
        : text_(text), maxAttributes_(maxAttributes), maxNames_(maxNames)
    {
    }

    const char* run(XmlTagScan::Counts* counts = nullptr)
    {
        counts_ = counts;
        const size_t n = text_.size();
        size_t i = 0;
        while (i < n && !refusal_) {
            const size_t open = text_.find('<', i);
            if (open == std::string_view::npos)
                break;
            // Outside the root element the parser builds no text: only
            // white space may stand there.
            if (counts_ && depth_ > 0 && endsText(open))
                ++counts_->textRuns;
            i = open + 1;
            // Comments and processing instructions (the declaration at the
            // start is neither) are nodes of their own.
            if (counts_ && (text_.compare(i, 3, "!--") == 0 || (open > 0 && text_.compare(i, 1, "?") == 0)))
                ++counts_->markupNodes;
            if (text_.compare(i, 3, "!--") == 0)
                i = skipPast(text_, i + 3, "-->");
            else if (text_.compare(i, 8, "![CDATA[") == 0)
                i = skipPast(text_, i + 8, "]]>");
            else if (text_.compare(i, 1, "?") == 0)
                i = skipPast(text_, i + 1, "?>");
            else if (text_.compare(i, 1, "!") == 0)
                i = skipDoctype(i + 1);
            else if (text_.compare(i, 1, "/") != 0)
                i = skipStartTag(i);
            else if (depth_ > 0)
                --depth_;
        }
        return refusal_;
    }

private:
    // Whether the markup at `at` ends a run of text that makes a text node:
    // its last character is one of its own, or a character reference, or a
    // reference to a predefined entity (not to a declared one, which can
    // stand for nothing). Markup ends in '>', so text ending in '>' is left
    // out: the count never passes the text nodes built.
    bool endsText(size_t at) const
    {
        if (at == 0 || text_[at - 1] == '>')
            return false;
        if (text_[at - 1] != ';')
            return true;
        const size_t amp = text_.rfind('&', at - 1);
        if (amp == std::string_view::npos || at - amp > 12)
            return false;
        const std::string_view name = text_.substr(amp + 1, at - amp - 2);
        return (!name.empty() && name[0] == '#') || name == "amp" || name == "lt" || name == "gt" || name == "quot"
               || name == "apos";
    }

    // A start tag whose name starts at from: each attribute has one '='
    // outside quoted values.
    size_t skipStartTag(size_t from)
    {
        if (counts_)
            ++counts_->startTags;
        size_t attributes = 0;
        char quote = 0;
        size_t i = from;
        size_t name = from;
        for (; i < text_.size(); ++i) {
            const char c = text_[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (counts_)
                    ++(text_.compare(name, 5, "xmlns") == 0 ? counts_->namespaces : counts_->attributes);
                if (++attributes > maxAttributes_) {
                    refusal_ = kTooManyAttributes;
                    break;
                }
            } else if (c == '>' || c == '<') {
                break;
            } else if (isSpace(text_[i - 1]) && !isSpace(c)) {
                name = i;
            }
        }
        // An empty-element tag opens nothing.
        if (i == text_.size() || text_[i] != '>' || text_[i - 1] != '/')
            ++depth_;
        return i;
    }

    // A document type declaration whose text starts at from: its public and
    // system literals, then its internal subset, may hold '>'.
    size_t skipDoctype(size_t from)
    {
        size_t i = from;
        while (i < text_.size() && !refusal_) {
            const char c = text_[i];
            if (c == '"' || c == '\'')
                i = skipLiteral(text_, i);
            else if (c == '[')
                i = skipInternalSubset(i + 1);
            else if (c == '>')
                return i + 1;
            else
                ++i;
        }
        return text_.size();
    }

    // The internal subset whose text starts at from (after its '['), up to
    // after its ']'. Comments, processing instructions and the literals of
    // the declarations are read by their own syntax, so no bracket, quote or
    // '>' inside them ends anything. (What the entities declared here expand
    // to is scanned as the parser declares them: XmlEntityRules.)
    size_t skipInternalSubset(size_t from)
    {
        size_t i = from;
        while (i < text_.size() && !refusal_) {
            if (text_[i] == ']')
                return i + 1;
            if (text_.compare(i, 4, "<!--") == 0)
                i = skipPast(text_, i + 4, "-->");
            else if (text_.compare(i, 2, "<?") == 0)
                i = skipPast(text_, i + 2, "?>");
            else if (text_.compare(i, 2, "<!") == 0)
                i = skipDeclaration(i + 2);
            else
                ++i; // white space and parameter entity references
        }
        return text_.size();
    }

    // A declaration whose text starts at from, up to after its '>'. The
    // names of its parenthesised lists are counted by their separators.
    size_t skipDeclaration(size_t from)
    {
        size_t i = from;
        size_t nesting = 0;
        size_t names = 0;
        while (i < text_.size() && text_[i] != '>') {
            const char c = text_[i];
            if (c == '"' || c == '\'') {
                i = skipLiteral(text_, i);
                continue;
            }
            if (c == '(') {
                ++nesting;
                ++names;
            } else if (c == ')' && nesting > 0) {
                --nesting;
            } else if ((c == '|' || c == ',') && nesting > 0) {
                ++names;
            }
            if (names > maxNames_) {
                refusal_ = kTooManyNames;
                return text_.size();
            }
            ++i;
        }
        return i < text_.size() ? i + 1 : i;
    }

    const std::string_view text_;
    const size_t maxAttributes_;
    const size_t maxNames_;
    const char* refusal_ = nullptr;
    XmlTagScan::Counts* counts_ = nullptr;
    // The elements open where the scan stands.
    size_t depth_ = 0;
};

} // namespace

bool XmlTagScan::attributesWithin(std::string_view text, size_t maxAttributes)
{
    return Scan(text, maxAttributes, static_cast<size_t>(-1)).run() == nullptr;
}

const char* XmlTagScan::refusal(std::string_view text, size_t maxAttributes, size_t maxDeclaredNames)
{
    return Scan(text, maxAttributes, maxDeclaredNames).run();
}

const char* XmlTagScan::refusal(std::string_view text, Counts& counts)
{
    counts = Counts();
    return Scan(text, kMaxAttributes, kMaxDeclaredNames).run(&counts);
}

} // namespace tesvara::shim
