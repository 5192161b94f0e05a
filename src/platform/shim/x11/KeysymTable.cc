/*
 * Translates X keysyms into Windows virtual-key codes and tells which keys count as extended or
 * belong to the keypad. Runs of consecutive keysyms are computed by offset; the rest are looked up
 * in a constant table by binary search. convertKey in X11Display.cc first uses the keypad test to
 * choose between a key's two levels, then passes the chosen keysym to the other two functions. No
 * state is kept between calls.
 */
#include "platform/shim/x11/KeysymTable.h"

#include "platform/shim/msg/VirtualKeys.h"

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace tesvara::shim {

namespace {

// Several keysyms may share one code, as both Shift keys do, but a keysym has a single entry,
// because the search yields just one.
struct KeyPair {
    unsigned long keysym;
    UINT virtualKey;
};

// Sorted by keysym for the binary search.
const KeyPair kKeys[] = {
    {XK_space, VK_SPACE},
    {XK_apostrophe, VK_OEM_7},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_semicolon, VK_OEM_1},
    {XK_less, VK_OEM_102},
    {XK_equal, VK_OEM_PLUS},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_grave, VK_OEM_3},
    {XK_ISO_Level3_Shift, VK_RMENU},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_Pause, VK_PAUSE},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Escape, VK_ESCAPE},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Select, VK_SELECT},
    {XK_Print, VK_SNAPSHOT},
    {XK_Execute, VK_EXECUTE},
    {XK_Insert, VK_INSERT},
    {XK_Menu, VK_APPS},
    {XK_Help, VK_HELP},
    {XK_Break, VK_PAUSE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_KP_Enter, VK_RETURN},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_End, VK_END},
    {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Delete, VK_DELETE},
};

} // namespace

// The runs are tested before the table, so their keysyms need no entries there. On a result of 0,
// convertKey tries the keyboard's other layouts.
UINT keysymToVirtualKey(unsigned long keysym)
{
    // Virtual keys for letters are the capital ASCII codes, so XK_c gives 'A' + 2, which is 'C'.
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>(keysym);
    // Keypad digits keep codes apart from the main row: XK_KP_7 gives VK_NUMPAD0 + 7, while XK_7
    // gives '7'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    auto it = std::lower_bound(std::begin(kKeys), std::end(kKeys), keysym,
                               [](const KeyPair& pair, unsigned long value) { return pair.keysym < value; });
    // lower_bound stops at the first entry not below the keysym, which may be a different key or
    // the end. XK_KP_Equal, for one, lands on XK_Shift_L, fails the comparison and gives 0.
    return it != std::end(kKeys) && it->keysym == keysym ? it->virtualKey : 0;
}

bool isExtendedKeysym(unsigned long keysym)
{
    // The keypad's own cursor keysyms are left out on purpose of the distinction: XK_KP_Home and
    // XK_Home both become VK_HOME, and only this flag tells them apart.
    switch (keysym) {
    case XK_Insert:
    case XK_Delete:
    case XK_Home:
    case XK_End:
    case XK_Prior:
    case XK_Next:
    case XK_Left:
    case XK_Up:
    case XK_Right:
    case XK_Down:
    case XK_Control_R:
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:
    case XK_KP_Enter:
    case XK_KP_Divide:
    case XK_Num_Lock:
    case XK_Print:
        return true;
    default:
        return false;
    }
}

bool isKeypadKeysym(unsigned long keysym)
{
    // Relies on the keypad keysyms being one unbroken range, which ends just before XK_F1.
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

} // namespace tesvara::shim
