#pragma once

// The update dialog (number 2002), laid out in dialog units of its font.

#include "platform/shim/dialog/Dialog.h"

namespace tesvara {

constexpr int kUpdateDialogId = 2002;
// The dialog's icon: the module's icon "tesvara".
constexpr int kUpdateDialogIconId = 2001;
// The module's manifest, which asks for the common controls that draw the
// elevation shield.
constexpr shim::WORD kModuleManifestId = 2;

const shim::DialogTemplate& updateDialogTemplate();

} // namespace tesvara
