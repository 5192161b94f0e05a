#pragma once

#include <cstddef>

namespace tesvara {

class SearchProvider;

// The list of search providers, in its least form: empty until the
// providers exist. Program's thread only.
class SearchProviders {
public:
    // Builds the built-in providers on first use.
    static SearchProviders* instance();

    size_t size() const { return 0; }
    // Null out of range.
    SearchProvider* at(size_t) const { return nullptr; }

private:
    SearchProviders() {}
};

} // namespace tesvara
