// test-labels: platform-window
#include "platform/shim/msg/VirtualKeys.h"
#include "platform/shim/x11/KeysymTable.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

using namespace tesvara::shim;

// Checks the translation from X keysyms to Windows virtual keys, the extended flag that goes with
// it, and the test for keypad keysyms. One table drives the first two functions, so each row
// states both answers for a keysym.
TEST(KeysymTable, KeysymsGiveTheirVirtualKeys)
{
    struct Case {
        unsigned long keysym;
        UINT virtualKey;
        bool extended;
    };
    // The flag tells apart keys that share a virtual key: Enter on the keypad is extended and
    // Return is not, while the arrow keys are extended and their keypad twins are not. Left and
    // right Shift are the exception, with neither extended. A keysym without a virtual key, such
    // as XK_eacute, gives 0.
    const Case cases[] = {
        {XK_a, 'A', false},
        {XK_Z, 'Z', false},
        {XK_7, '7', false},
        {XK_space, VK_SPACE, false},
        {XK_BackSpace, VK_BACK, false},
        {XK_Tab, VK_TAB, false},
        {XK_ISO_Left_Tab, VK_TAB, false}, // Shift+Tab
        {XK_Return, VK_RETURN, false},
        {XK_KP_Enter, VK_RETURN, true},
        {XK_Escape, VK_ESCAPE, false},
        {XK_Left, VK_LEFT, true},
        {XK_Up, VK_UP, true},
        {XK_Right, VK_RIGHT, true},
        {XK_Down, VK_DOWN, true},
        {XK_Home, VK_HOME, true},
        {XK_End, VK_END, true},
        {XK_Prior, VK_PRIOR, true},
        {XK_Next, VK_NEXT, true},
        {XK_Insert, VK_INSERT, true},
        {XK_Delete, VK_DELETE, true},
        {XK_Print, VK_SNAPSHOT, true},
        {XK_F1, VK_F1, false},
        {XK_F12, VK_F12, false},
        {XK_F24, VK_F24, false},
        {XK_Shift_L, VK_SHIFT, false},
        {XK_Shift_R, VK_SHIFT, false},
        {XK_Control_L, VK_CONTROL, false},
        {XK_Control_R, VK_CONTROL, true},
        {XK_Alt_L, VK_MENU, false},
        {XK_Alt_R, VK_MENU, true},
        {XK_KP_Left, VK_LEFT, false}, // the keypad without Num Lock
        {XK_KP_Delete, VK_DELETE, false},
        {XK_KP_4, VK_NUMPAD0 + 4, false},
        {XK_KP_Divide, VK_DIVIDE, true},
        {XK_semicolon, VK_OEM_1, false},
        {XK_grave, VK_OEM_3, false},
        {XK_apostrophe, VK_OEM_7, false},
        {XK_Caps_Lock, VK_CAPITAL, false},
        {XK_Super_L, VK_LWIN, false},
        {XK_Menu, VK_APPS, false},
        {XK_eacute, 0, false},
        {XK_Cyrillic_ef, 0, false},
        {XK_VoidSymbol, 0, false},
    };
    for (const Case& c : cases) {
        // Names the failing row by its keysym, printed in decimal.
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(keysymToVirtualKey(c.keysym), c.virtualKey);
        EXPECT_EQ(isExtendedKeysym(c.keysym), c.extended);
    }
}

TEST(KeysymTable, KeypadKeysymsAreKnown)
{
    // KP_Home and KP_7 are what one key sends without and with Num Lock, and both must count as
    // keypad. The same names without KP_ belong to other keys.
    EXPECT_TRUE(isKeypadKeysym(XK_KP_Home));
    EXPECT_TRUE(isKeypadKeysym(XK_KP_7));
    EXPECT_FALSE(isKeypadKeysym(XK_Home));
    EXPECT_FALSE(isKeypadKeysym(XK_7));
}
