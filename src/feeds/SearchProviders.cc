#include "feeds/SearchProviders.h"

namespace tesvara {

SearchProviders* SearchProviders::instance()
{
    static SearchProviders* providers = new SearchProviders;
    return providers;
}

} // namespace tesvara
