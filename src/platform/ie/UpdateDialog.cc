/*
 * Supplies the fixed layout of the update prompt, built on the first call and shared by reference
 * afterwards. The buttons carry CUpdate's own ids.
 */
#include "platform/ie/UpdateDialog.h"

#include "platform/ie/CUpdate.h"

namespace tesvara {

using namespace shim;

const DialogTemplate& updateDialogTemplate()
{
    // The button row ends at 124 + 100 = 224 of 230 units, which leaves the same margin of 6 as on
    // the left.
    static const DialogTemplate dialog = {
        DS_SETFONT | DS_MODALFRAME | DS_CENTER,
        L"Upgrade Tesvara",
        230,
        72,
        L"MS Shell Dlg",
        8,
        {
            {kUpdateDialogIconId, DialogIcon, L"tesvara", 6, 4, 0, 0},
            {IDC_STATIC, DialogStatic, L"A Tesvara Update is available.", 70, 12, 100, 12},
            {IDC_STATIC, DialogStatic, L"Your browser will restart after the update.", 45, 24, 150, 12},
            {CUpdate::kButtonSkip, DialogPushButton, L"Skip", 6, 52, 30, 14},
            {CUpdate::kButtonRemindMeLater, DialogPushButton, L"Remind Me Later", 40, 52, 80, 14},
            {CUpdate::kButtonUpdateNow, DialogDefPushButton, L"Update Now", 124, 52, 100, 14},
        },
    };
    return dialog;
}

} // namespace tesvara
