#pragma once

#include "stats/LeastUpdater.h"

#include <string>

namespace tesvara {

// The ping sent at each launch, in its least form: the type it is given.
class LaunchPingUpdater : public LeastUpdater {
public:
    static LaunchPingUpdater* instance();

    void setType(const std::wstring& type) { type_ = type; }
    const std::wstring& type() const { return type_; }

private:
    LaunchPingUpdater() {}

    std::wstring type_;
};

} // namespace tesvara
