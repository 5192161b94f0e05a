#pragma once

// The reference count of an object behind interfaces: atomic, since
// references are taken and dropped on any thread. The object deletes
// itself when release() answers zero.

#include "platform/shim/com/Unknown.h"

#include <atomic>

namespace tesvara::shim {

class RefCount {
public:
    RefCount() = default;
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    ULONG addRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The count left; the caller deletes the object at zero.
    ULONG release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<ULONG> count_{0};
};

} // namespace tesvara::shim
