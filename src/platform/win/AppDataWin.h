#pragma once

#include "core/utils/AppData.h"

namespace tesvara {

// The data folder under the user's XDG data folder: $XDG_DATA_HOME when it is
// an absolute path, else $HOME/.local/share; empty when neither is known. In
// protected mode "Low" is appended to the base folder, which gives a sibling
// folder. The separator is '/'.
class AppDataWin : public AppData {
public:
    AppDataWin() {}
    ~AppDataWin() {}

    std::wstring getBaseFolder() override;
    wchar_t getPathSeparator() override;
};

} // namespace tesvara
