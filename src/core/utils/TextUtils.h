#pragma once

// Text conversions and string helpers shared by every subsystem.
//
// Wide text (std::wstring) holds Unicode code points; narrow text
// (std::string) holds UTF-8 only. Ignore-case operations fold ASCII letters
// only; white space is exactly TAB, LF, VT, FF, CR and SPACE. All functions
// are stateless and may run on any thread.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tesvara {

// --- Conversions -----------------------------------------------------------
// Invalid input (broken UTF-8, surrogates, values above U+10FFFF) becomes
// U+FFFD, so a page or feed with a stray byte still reads.
bool wideToUtf8(const std::wstring& in, std::string& out);
bool utf8ToWide(const std::string& in, std::wstring& out);
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

// --- Comparisons on wide text (compared as terminated strings) -------------
bool stringEquals(const std::wstring& a, const std::wstring& b);
bool equalsIgnoreCase(const std::wstring& a, const std::wstring& b);
bool contains(const std::wstring& text, const std::wstring& needle);
bool containsIgnoreCase(const std::wstring& text, const std::wstring& needle);
bool startsWith(const std::wstring& text, const std::wstring& prefix);
bool startsWithIgnoreCase(const std::wstring& text, const std::wstring& prefix);
bool endsWith(const std::wstring& text, const std::wstring& suffix);
bool endsWithIgnoreCase(const std::wstring& text, const std::wstring& suffix);

// --- The same family on narrow terminated strings ---------------------------
bool equalsIgnoreCaseAscii(const char* a, const char* b);
bool stringEquals(const std::string& a, const std::string& b);
bool equalsIgnoreCase(const std::string& a, const std::string& b);
bool contains(const std::string& text, const std::string& needle);
bool containsIgnoreCase(const std::string& text, const std::string& needle);
bool startsWith(const std::string& text, const std::string& prefix);
bool startsWithIgnoreCase(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
bool endsWithIgnoreCase(const std::string& text, const std::string& suffix);

// --- Raw search: naive scan, first occurrence or null ----------------------
const char* findBytes(const char* haystack, size_t haystackLength,
                      const char* needle, size_t needleLength);
const char* findBytesIgnoreCase(const char* haystack, size_t haystackLength,
                                const char* needle, size_t needleLength);
const wchar_t* findWide(const wchar_t* haystack, size_t haystackLength,
                        const wchar_t* needle, size_t needleLength);
const wchar_t* findWideIgnoreCase(const wchar_t* haystack, size_t haystackLength,
                                  const wchar_t* needle, size_t needleLength);
const wchar_t* findWideIgnoreCaseInString(const wchar_t* haystack, const wchar_t* needle);
// The exact form when caseSensitive is true, the ignore-case form otherwise.
const char* findBytesWithCase(const char* haystack, size_t haystackLength,
                              const char* needle, size_t needleLength, bool caseSensitive);
const wchar_t* findWideWithCase(const wchar_t* haystack, size_t haystackLength,
                                const wchar_t* needle, size_t needleLength, bool caseSensitive);

// --- Other helpers -----------------------------------------------------------
std::wstring trimWhitespace(const std::wstring& text);
void lowerCaseWideInPlace(std::wstring& text);
// A copy with ASCII letters lowered, other code points kept.
std::wstring lowerCaseCopy(const std::wstring& text);
// The text after the first ':' (strips an XML namespace prefix).
std::wstring localName(const std::wstring& name);
// Every separator ends a piece; empty pieces are kept; an empty text has none.
size_t splitWide(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& pieces);
std::vector<std::string> splitNarrow(const std::string& text, char separator);
// Leading decimal digits in wrapping 32-bit arithmetic; no sign, no blanks.
int parseDecimalWide(const wchar_t* text, const wchar_t** end = nullptr);
bool floatToWide(float value, std::wstring& out);
std::ostream& streamWideAsUtf8(std::ostream& stream, const std::wstring& text);
// Replaces the file's content with the UTF-8 form of the text, in a file only
// the user may read (0600, made so when it exists); false when the file
// cannot be made private, opened or written.
bool writeTextFile(const std::wstring& path, const std::wstring& text);
std::wstring boolToArchiveText(bool value); // "true" or ""
std::wstring boolToFalseText(bool value);   // "false" or ""

// Log statements and object dumps write wide text into narrow streams as UTF-8.
std::ostream& operator<<(std::ostream& stream, const std::wstring& text);

} // namespace tesvara
