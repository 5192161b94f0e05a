#pragma once

// X keysyms to virtual-key codes. The keysym is the one of the key's first
// level (what it types without Shift), so Shift+A and a both give 'A'.

#include "platform/shim/base/WinTypes.h"

namespace tesvara::shim {

// 0 for keysyms without a virtual key.
UINT keysymToVirtualKey(unsigned long keysym);

// Keys the system marks as extended in key messages: the cursor block
// (arrows, Insert, Delete, Home, End, Page Up and Down), right Control and
// Alt, keypad Enter and Divide, Num Lock, Print Screen.
bool isExtendedKeysym(unsigned long keysym);

// Keypad keysyms, whose meaning changes with Num Lock.
bool isKeypadKeysym(unsigned long keysym);

} // namespace tesvara::shim
