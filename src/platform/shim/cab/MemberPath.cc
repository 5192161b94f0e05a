/*
 * Cuts the member name down to its base, checks that, and only then assigns the joined path.
 */
#include "platform/shim/cab/MemberPath.h"

namespace tesvara::shim {

bool joinMemberPath(const std::string& folder, const std::string& memberName, std::string& out)
{
    if (folder.empty())
        return false;
    // Both separators count on every platform: "a/b\c.txt" gives "c.txt".
    const size_t slash = memberName.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? memberName : memberName.substr(slash + 1);
    if (base.empty() || base == "." || base == ".." || base.size() > kMaxMemberNameBytes)
        return false;
    for (unsigned char c : base) {
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    out = folder + (folder.back() == '/' ? "" : "/") + base;
    return true;
}

} // namespace tesvara::shim
