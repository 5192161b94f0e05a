#pragma once

// Where a member of an archive from outside may be written: its base name
// (the text after the last "/" or "\") inside the target folder, never a
// path of its own choosing.

#include <string>

namespace tesvara::shim {

// The longest base name accepted, in bytes.
constexpr size_t kMaxMemberNameBytes = 255;

// folder + "/" (unless it ends in "/") + the member's base name. False,
// with `out` untouched, when the base name is empty, ".", "..", longer than
// kMaxMemberNameBytes, or holds a NUL or another control character, or when
// the folder is empty.
bool joinMemberPath(const std::string& folder, const std::string& memberName, std::string& out);

} // namespace tesvara::shim
