#pragma once

#include "render/Geometry.h"

#include <cstdint>

namespace tesvara {

// Modifier bits of input events; an event carries their sum.
enum Modifier : int {
    modifierShift = 2,
    modifierControl = 4,
    modifierAlt = 8,
};

// Key codes of key events. The back end translates platform keys into these;
// any other key arrives as the platform's virtual-key code (letters and digits
// as their upper-case character codes).
enum KeyCode : uint16_t {
    keyBackspace = 8,
    keyTab = 9,
    keyEnter = 13,
    keyEscape = 27,
    keyUp = 0xF700,
    keyDown = 0xF701,
    keyLeft = 0xF702,
    keyRight = 0xF703,
    keyF1 = 0xF704, // F1 to F12 are consecutive
    keyF12 = 0xF70F,
    keyInsert = 0xF727,
    keyDelete = 0xF728,
    keyHome = 0xF729,
    keyEnd = 0xF72B,
    keyPageUp = 0xF72C,
    keyPageDown = 0xF72D,
    keyPrintScreen = 0xF72E,
    // Editing commands. The letter shortcuts and the Insert and Delete forms
    // count only when exactly that one modifier is held; the word moves need
    // Control among the modifiers.
    keySelectAll = 0xF750, // Control+A
    keyWordLeft = 0xF751,  // Control+Left
    keyWordRight = 0xF752, // Control+Right
    keyCut = 0xF753,       // Control+X, Shift+Delete
    keyCopy = 0xF754,      // Control+C, Control+Insert
    keyPaste = 0xF755,     // Control+V, Shift+Insert
};

// The record every input slot of a layer receives. Handlers read only the
// fields of their kind; the others are not meaningful for it.
struct LayerEvent {
    enum Kind : int {
        mouseButton = 0,
        mouseDrag = 1,
        wheel = 2,
        key = 3,
        character = 4,
    };

    int kind = mouseButton;
    // Sum of the Modifier bits (kinds 0 to 3).
    int modifiers = 0;
    // 0 left, 1 right, 2 middle (kind 0).
    int button = 0;
    // Kinds 0 and 3.
    bool pressed = false;
    // 1 for a single press, 2 for the press of a double click and the release
    // that follows it (kind 0).
    int clickCount = 0;
    // Mouse position in world units (kinds 0 and 1).
    Vec2 position;
    // Horizontal and vertical wheel movement (kind 2).
    Vec2 wheelDelta;
    // Key code (kind 3) or character (kind 4). Characters are whole code
    // points, as in the model's wide text, so the field is wider than a key
    // code needs.
    uint32_t keyCode = 0;
    // Mouse position minus the press position (kind 1 and releases of kind 0).
    Vec2 dragDelta;
};

} // namespace tesvara
