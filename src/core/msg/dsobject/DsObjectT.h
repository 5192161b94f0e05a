#pragma once

#include "core/msg/dsobject/DsObject.h"

namespace tesvara {

// The base of each concrete type T, which names its manager M. Each type
// header declares its instantiation extern and its source file, which sees
// the manager, instantiates it.
template <class T, class M>
class DsObjectT : public DsObject {
public:
    // M::getInstance().
    DsObjectManager* manager() override;

protected:
    DsObjectT() {}
    DsObjectT(const DsObjectT&) = default;
    DsObjectT& operator=(const DsObjectT&) = default;
};

template <class T, class M>
DsObjectManager* DsObjectT<T, M>::manager()
{
    return M::getInstance();
}

} // namespace tesvara
