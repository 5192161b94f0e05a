/*
 * Cleans up markup text, escapes and unescapes it, percent-codes URLs, resolves links and ranks
 * versions. The wide-character URL coders and the version comparison convert to UTF-8 and leave
 * the work to their byte-string counterparts. Link resolution splits base and link into parts,
 * overlays the link's parts on the base's, normalises the path and joins the result again. What
 * outlasts a call is the entity table and the compiled expressions, built on first use and
 * constant afterwards.
 */
#include "core/utils/HtmlText.h"

#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/Url.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace tesvara {

namespace {

// Gives -1 for a character that is not a hexadecimal digit, which the decoder tests before
// combining two digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Narrower than the usual URL rule: '-', '_' and '~' are not in the set, so they get escaped too.
bool isUnreserved(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.';
}

// A version piece read as the C library's atoi does (leading blanks, a sign,
// digits), but saturating instead of overflowing: versions come from the
// network.
int leadingInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The limit is one above INT_MAX so that a negative number can reach INT_MIN exactly. Clamping
    // after each digit keeps the product far inside 64 bits however long the text is. Text without
    // digits gives 0, and "3beta" gives 3.
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    // Only a positive value can still be one too large here; without this the cast would not fit
    // an int.
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

// Replaces tags, which end at a '>'. No tag can end past the last '>', so the
// expression only sees the text up to it: a '<' with no '>' after it would
// otherwise make the engine scan to the end again for each such '<'.
std::wstring replaceTags(const Regex& tag, const std::wstring& text, const wchar_t* format)
{
    const size_t last = text.rfind(L'>');
    if (last == std::wstring::npos)
        return text;
    // The tail is put back as it was: in "a<b>c<d" only "a<b>" is searched, and "c<d" is appended.
    return tag.replace(text.substr(0, last + 1), format) + text.substr(last + 1);
}

} // namespace

const std::map<wchar_t, std::wstring>& getEntityTable()
{
    static const std::map<wchar_t, std::wstring> table = {
        {L'"', L"&quot;"},
        {L'&', L"&amp;"},
        {L'\'', L"&#039;"},
        {L'<', L"&lt;"},
        {L'>', L"&gt;"},
    };
    return table;
}

std::wstring htmlToText(const std::wstring& html)
{
    static const Regex nbsp(L"&nbsp;");
    static const Regex lineBreak(L"<br.*?>");
    // Any tag up to the nearest '>', across lines. Written as a class rather
    // than a lazy "(.|\n)*?", which the engine runs by recursion, one level
    // per character: a long tag would overflow the stack.
    static const Regex anyTag(L"<[^>]*>");
    std::wstring text = nbsp.replace(html, L" ");
    // Line breaks go before the general pass, which would delete them without leaving a space:
    // "a<br/>b" gives "a b", while "a<i>b</i>" gives "ab".
    text = replaceTags(lineBreak, text, L" ");
    return replaceTags(anyTag, text, L"");
}

std::wstring lineBreaksToSpaces(const std::wstring& text)
{
    // The pair stands first among the alternatives, so CR LF is taken whole and gives one space
    // instead of two.
    static const Regex lineEnd(L"\r\n|\r|\n");
    return lineEnd.replace(text, L" ");
}

std::wstring xmlEscape(const std::wstring& text)
{
    const auto& table = getEntityTable();
    std::wstring out;
    out.reserve(text.size());
    // One pass over the source characters, so the '&' of an inserted entity is not escaped again:
    // "a<b" gives "a&lt;b".
    for (wchar_t c : text) {
        const auto entry = table.find(c);
        if (entry == table.end())
            out.push_back(c);
        else
            out += entry->second;
    }
    return out;
}

std::wstring htmlEntityDecode(const std::wstring& text)
{
    const auto& table = getEntityTable();
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (c == L'"' || c == L'\'' || c == L'<' || c == L'>')
            return text; // raw special characters: the text is not escaped
        if (c != L'&') {
            out.push_back(c);
            ++i;
            continue;
        }
        bool decoded = false;
        // No entity in the table is the beginning of another, so the order of the tries does not
        // matter. Skipping the whole entity keeps decoding to one level: "&amp;lt;" gives "&lt;".
        for (const auto& entry : table) {
            if (text.compare(i, entry.second.size(), entry.second) == 0) {
                out.push_back(entry.first);
                i += entry.second.size();
                decoded = true;
                break;
            }
        }
        // Gives up the partial result as well: one unknown sequence such as "&copy;" leaves even
        // an earlier "&amp;" undecoded.
        if (!decoded)
            return text;
    }
    return out;
}

std::string urlEncodeUtf8(const std::string& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // As unsigned, a byte above 0x7F shifts to an index from 8 to 15; a negative char would
        // index outside the digits. Byte 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::wstring urlEncode(const std::wstring& text)
{
    return fromUtf8(urlEncodeUtf8(toUtf8(text)));
}

std::string urlDecodeUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. A
        // decoded '%' is not read again: "%2541" gives "%41".
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
        }
        // Tested after decoding, so "%00" ends the result just as a raw zero byte does.
        if (c == '\0')
            break;
        out.push_back(c);
    }
    return out;
}

std::wstring urlDecode(const std::wstring& text)
{
    // Most URLs are plain ASCII with nothing escaped: they read as they stand.
    if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c > 0 && c < 0x80 && c != L'%'; }))
        return text;
    // Escapes are turned into bytes before the conversion, because one character may span several
    // of them: "%C3%A9" is a single letter. Text holding a zero character also comes this way and
    // is cut there.
    return fromUtf8(urlDecodeUtf8(toUtf8(text)));
}

namespace {

// A URL reference split into its five parts; absent parts are marked, as
// "?" with an empty query differs from no query at all.
struct UrlReference {
    std::wstring scheme;
    bool hasAuthority = false;
    std::wstring authority;
    std::wstring path;
    bool hasQuery = false;
    std::wstring query;
    bool hasFragment = false;
    std::wstring fragment;

    explicit UrlReference(const std::wstring& text)
    {
        size_t at = 0;
        const size_t colon = text.find(L':');
        // A colon counts only before the first '/', '?' or '#', so "a/b:c" is all path. The test
        // for a colon past position 0 also ensures that isScheme has a first character to read.
        if (colon != std::wstring::npos && colon > 0 && colon < text.find_first_of(L"/?#") && isScheme(text, colon)) {
            scheme = text.substr(0, colon);
            at = colon + 1;
        }
        if (text.compare(at, 2, L"//") == 0) {
            hasAuthority = true;
            const size_t end = text.find_first_of(L"/?#", at + 2);
            authority = text.substr(at + 2, end == std::wstring::npos ? std::wstring::npos : end - at - 2);
            at = end == std::wstring::npos ? text.size() : end;
        }
        // The path stops at whichever of '?' and '#' comes first. A '?' after the '#' therefore
        // stays in the fragment.
        const size_t pathEnd = std::min(text.find_first_of(L"?#", at), text.size());
        path = text.substr(at, pathEnd - at);
        at = pathEnd;
        if (at < text.size() && text[at] == L'?') {
            hasQuery = true;
            const size_t end = std::min(text.find(L'#', at), text.size());
            query = text.substr(at + 1, end - at - 1);
            at = end;
        }
        if (at < text.size() && text[at] == L'#') {
            hasFragment = true;
            fragment = text.substr(at + 1);
        }
    }

    static bool isScheme(const std::wstring& text, size_t length)
    {
        if (!((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z')))
            return false;
        for (size_t i = 1; i < length; ++i) {
            const wchar_t c = text[i];
            if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+'
                  || c == L'-' || c == L'.'))
                return false;
        }
        return true;
    }

    // Puts back the delimiters the constructor dropped. The flags, not the strings, decide, so
    // "x?" keeps its bare question mark.
    std::wstring text() const
    {
        std::wstring out;
        if (!scheme.empty())
            out += scheme + L":";
        if (hasAuthority)
            out += L"//" + authority;
        out += path;
        if (hasQuery)
            out += L"?" + query;
        if (hasFragment)
            out += L"#" + fragment;
        return out;
    }
};

// The path with its "." and ".." segments applied; surplus ".." segments
// stop at the root, so a path never climbs above it.
std::wstring removeDotSegments(std::wstring input)
{
    // Each round shortens the input or moves one segment, with its leading slash, to the output.
    // For "/a/b/../c" the output grows to "/a/b", falls back to "/a" and ends as "/a/c".
    std::wstring output;
    while (!input.empty()) {
        if (input.compare(0, 3, L"../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, L"./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, L"/./") == 0) {
            input.erase(0, 2);
        } else if (input == L"/.") {
            input = L"/";
        } else if (input.compare(0, 4, L"/../") == 0 || input == L"/..") {
            // A final "/.." leaves "/", so the result still names a folder: "/a/.." gives "/".
            input = input.size() == 3 ? std::wstring(L"/") : input.substr(3);
            const size_t slash = output.rfind(L'/');
            output.erase(slash == std::wstring::npos ? 0 : slash);
        } else if (input == L"." || input == L"..") {
            input.clear();
        } else {
            // The search starts at 1 to pass over the segment's own leading slash; from 0 it could
            // move nothing and loop for ever.
            const size_t next = input.find(L'/', 1);
            output += input.substr(0, next);
            input.erase(0, next == std::wstring::npos ? input.size() : next);
        }
    }
    return output;
}

} // namespace

std::wstring resolveUrl(const std::wstring& base, const std::wstring& url)
{
    if (base.empty())
        return url;
    // Links with these prefixes are returned untouched, dot segments included.
    for (const wchar_t* scheme : {L"http://", L"https://", L"file://", L"chrome://"})
        if (startsWithIgnoreCase(url, scheme))
            return url;
    if (url.empty())
        return base;
    if (url[0] == L'#')
        return Url(base).withoutFragment() + url;
    if (url[0] == L'?')
        return Url(base).withoutQuery() + url;

    // The reference resolved as a browser does: a relative reference keeps the
    // base's scheme and host whatever its ".." segments say.
    const UrlReference reference(url);
    UrlReference target(base);
    // The base's fragment is dropped even when the link has none.
    target.hasFragment = reference.hasFragment;
    target.fragment = reference.fragment;
    if (!reference.scheme.empty()) {
        target = reference;
        target.path = removeDotSegments(reference.path);
        return target.text();
    }
    // The base's query can be replaced unconditionally: empty, "#" and "?" links have returned
    // above, so what remains brings its own scheme, host or path.
    target.hasQuery = reference.hasQuery;
    target.query = reference.query;
    if (reference.hasAuthority) {
        target.hasAuthority = true;
        target.authority = reference.authority;
        target.path = removeDotSegments(reference.path);
    } else if (!reference.path.empty() && reference.path[0] == L'/') {
        target.path = removeDotSegments(reference.path);
    } else {
        std::wstring merged;
        if (target.hasAuthority && target.path.empty())
            merged = L"/" + reference.path;
        else
            merged = target.path.substr(0, target.path.rfind(L'/') + 1) + reference.path;
        target.path = removeDotSegments(merged);
    }
    return target.text();
}

int compareVersionsNarrow(const std::string& a, const std::string& b)
{
    const std::vector<std::string> left = splitNarrow(a, '.');
    const std::vector<std::string> right = splitNarrow(b, '.');
    // The first differing piece decides, compared as a number: "1.10" ranks above "1.9", and "1.2"
    // equals "1.2.0".
    for (size_t i = 0; i < 4; ++i) {
        const int x = i < left.size() ? leadingInt(left[i]) : 0;
        const int y = i < right.size() ? leadingInt(right[i]) : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

int compareVersions(const std::wstring& a, const std::wstring& b)
{
    return compareVersionsNarrow(toUtf8(a), toUtf8(b));
}

} // namespace tesvara
