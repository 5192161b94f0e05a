#pragma once

// UTF-8 held elsewhere (a parser's own strings, a view) read as wide text
// without a narrow copy first. Invalid input becomes U+FFFD, as fromUtf8 in
// TextUtils.h does.

#include <cstddef>
#include <string>

namespace tesvara {

std::wstring fromUtf8(const char* text, size_t length);
void appendUtf8AsWide(const char* text, size_t length, std::wstring& out);

} // namespace tesvara
