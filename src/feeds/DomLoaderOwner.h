#pragma once

namespace tesvara {

class DomLoader;

// What a DomLoader needs of the feed that started it. The loader holds its
// owner shared, which keeps the feed alive while the load runs, and tells it
// when the loader is destroyed.
class DomLoaderOwner {
public:
    virtual ~DomLoaderOwner() {}
    // Called by the loader's destructor on the program's thread. An owner may
    // have started a newer loader meanwhile: it forgets the loader only when
    // it is the one it holds.
    virtual void releaseLoader(DomLoader* loader) = 0;
};

} // namespace tesvara
