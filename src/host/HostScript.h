#pragma once

// The stand-in browser's command script: one command a line, read whole and
// checked before anything runs, so that a script with a fault does nothing.
//
//   open URL              opens a new tab on URL and shows it; tabs are
//                         numbered 1, 2, ... in the order they were opened
//   navigate [TAB] URL    the tab (else the shown one) goes to URL
//   hover #ID             moves the pointer onto the element with that id
//   hover TAG [N]         ... or onto the Nth (from 1) element with that tag,
//                         in the shown tab's page
//   script [frame N] CLSID MEMBER [ARG]...
//                         a script of the shown tab's page (or of its Nth
//                         frame) creates the object of that class id
//                         ({...} form) and, when the object is safe for
//                         scripting there, calls MEMBER with the text
//                         arguments ("" is an empty one); the answer is
//                         printed
//   button                presses the toolbar button of the shown tab (the
//                         one the script last opened or showed), bringing
//                         it back to the front first when the program has
//                         put another tab there
//   key KEY...            presses and releases each key in turn, in the
//                         focused window (X keysym names: Escape, Right, a)
//   wait-idle             waits until the program has nothing left to do
//   wait-viewer           waits until the viewer is open, as after a click
//                         on a page's launch button
//   snapshot FILE         writes the viewer's settled picture as PNG
//   show TAB              shows that tab (the shown one is hidden first)
//   hide TAB              hides it (as when the window is minimised)
//   close TAB             closes it
//   quit                  closes every tab and ends
//
// URLs are http, https, file or about:blank. A FILE is the rest of the line.
// Blank lines and lines whose first character (after blanks) is # are
// skipped.

#include <string>
#include <vector>

namespace tesvara::host {

// An element of a page: by id, or by tag name and position.
struct ElementPick {
    std::string id;
    std::string tag;
    // From 1, in document order, among the elements with that tag.
    int index = 1;
};

// One key to press and release.
struct KeyStroke {
    std::string name;
    unsigned virtualKey = 0;
    unsigned long keysym = 0;
    bool extended = false;
    // What the key types, if anything.
    std::wstring text;
};

struct HostCommand {
    enum Kind { Open, Navigate, Hover, Script, Button, Keys, WaitIdle, WaitViewer, Snapshot, Show, Hide, Close, Quit };

    Kind kind = Quit;
    // Where it stands in the script (from 1), and the line as written.
    int line = 0;
    std::string source;
    // The tab it is about (the script's shown one when the command names
    // none). For Open, the number the new tab gets.
    int tab = 0;
    // Open and Navigate: the URL; Snapshot: the file.
    std::string argument;
    ElementPick element;
    // Script: the frame (0: the page itself), the class id as written, the
    // member and its arguments.
    int frame = 0;
    std::string member;
    std::vector<std::wstring> arguments;
    std::vector<KeyStroke> keys;
};

class HostScript {
public:
    // Reads a whole script. False, with "line N: reason: the line" in
    // `error`, at the first line that is not a command the host can run;
    // the commands read so far are dropped then.
    bool parse(const std::string& text, std::string& error);
    // The same for a file ("-": standard input); an unreadable file is an
    // error too.
    bool load(const std::string& path, std::string& error);

    const std::vector<HostCommand>& commands() const { return commands_; }

private:
    std::vector<HostCommand> commands_;
};

} // namespace tesvara::host
