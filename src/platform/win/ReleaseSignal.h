#pragma once

#include "platform/shim/base/KernelObject.h"

#include <boost/shared_ptr.hpp>

namespace tesvara {

// The signal by which a parsed document tells the loader that parsed it that
// it has been released: an auto-reset event of that one loader. Held shared,
// so a document that outlives its loader can still set it.
class ReleaseSignal {
public:
    // Empty when no event can be made.
    static boost::shared_ptr<ReleaseSignal> create();
    ~ReleaseSignal();
    ReleaseSignal(const ReleaseSignal&) = delete;
    ReleaseSignal& operator=(const ReleaseSignal&) = delete;

    void set();
    shim::HANDLE handle() const { return event_; }

private:
    explicit ReleaseSignal(shim::HANDLE event) : event_(event) {}
    shim::HANDLE event_;
};

} // namespace tesvara
