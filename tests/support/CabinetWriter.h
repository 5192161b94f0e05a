#pragma once

// Writes small cabinet files for tests: one folder, members stored as they
// are or compressed with MSZIP, and knobs to make hostile cabinets (a member
// that claims more bytes than it has, set flags of a cabinet that continues
// in another).

#include <cstdint>
#include <string>
#include <vector>

namespace tesvara::test {

struct CabinetMember {
    std::string name;
    std::string data;
    uint16_t date = 0x5A8C; // 2025-04-12
    uint16_t time = 0x6A2F; // 13:17:30
    uint16_t attribs = 0x20;
    // When non-zero, the length the member's entry claims instead of its own.
    uint32_t claimedLength = 0;
};

struct CabinetOptions {
    bool mszip = false;
    uint16_t flags = 0; // 1: continues a previous cabinet, 2: continues in a next one
    uint16_t setId = 0x1234;
};

// The bytes of a cabinet holding the members in one folder, in order.
std::string makeCabinet(const std::vector<CabinetMember>& members, const CabinetOptions& options = CabinetOptions());

} // namespace tesvara::test
