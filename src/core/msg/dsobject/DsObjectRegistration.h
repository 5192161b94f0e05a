#pragma once

#include "core/msg/dsobject/DsObject.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace tesvara {

// The factory's entry for one type: its name and how to make an empty one.
class DsObjectRegistration {
public:
    virtual ~DsObjectRegistration() {}

    const std::wstring& typeName() const { return typeName_; }
    virtual boost::shared_ptr<DsObject> create() const = 0;

protected:
    explicit DsObjectRegistration(const std::wstring& typeName) : typeName_(typeName) {}

private:
    std::wstring typeName_;
};

// The entry of type T: T's type name; a new default-made T, owned by its
// shared pointer from the start.
template <class T>
class DsObjectRegistrationT : public DsObjectRegistration {
public:
    DsObjectRegistrationT() : DsObjectRegistration(T::kTypeName) {}

    boost::shared_ptr<DsObject> create() const override { return boost::shared_ptr<DsObject>(new T()); }
};

} // namespace tesvara
