#pragma once

// Text from web pages and feeds, and text going into URLs and XML: HTML to
// plain text, XML escaping and its inverse, percent-encoding, link resolution
// and version comparison. All functions may run on any thread.

#include <map>
#include <string>

namespace tesvara {

// The five XML special characters and their entities, in character order:
// " &quot;  & &amp;  ' &#039;  < &lt;  > &gt;
const std::map<wchar_t, std::wstring>& getEntityTable();

// "&nbsp;" and every tag starting with "br" become one space; every other tag
// (even across lines) is removed. No other entity is decoded and white space
// is not collapsed.
std::wstring htmlToText(const std::wstring& html);
// Every CR LF, CR or LF becomes one space.
std::wstring lineBreaksToSpaces(const std::wstring& text);

// Replaces each character of the entity table by its entity.
std::wstring xmlEscape(const std::wstring& text);
// Decodes the entities of the table, one level only. Text that is not
// escaped (a raw quote, apostrophe, '<' or '>') or holds an unknown '&'
// sequence comes back unchanged.
std::wstring htmlEntityDecode(const std::wstring& text);

// Percent-encodes every byte up to the first zero byte except ASCII letters,
// digits and '.', as "%XX" in upper-case hexadecimal.
std::string urlEncodeUtf8(const std::string& bytes);
std::wstring urlEncode(const std::wstring& text);
// Decodes "%XX" escapes; a '%' without two hexadecimal digits after it and
// '+' are copied unchanged. The result ends at the first zero byte.
std::string urlDecodeUtf8(const std::string& text);
std::wstring urlDecode(const std::wstring& text);

// Resolves a link found on a page against the page's URL.
std::wstring resolveUrl(const std::wstring& base, const std::wstring& url);

// Compares dotted versions by their first four numbers (a missing piece is
// 0, pieces after the fourth are ignored); -1, 0 or 1.
int compareVersionsNarrow(const std::string& a, const std::string& b);
int compareVersions(const std::wstring& a, const std::wstring& b);

} // namespace tesvara
