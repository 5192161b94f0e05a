/*
 * Turns the text of a command script into a list of HostCommand values without running any of
 * them. load reads a file or standard input and passes the text to parse, which hands each line to
 * one ScriptReader. The reader splits off the command's name, checks its operands and follows
 * which tabs are open and which is shown, so each line is judged by those before it and the order
 * of reading matters. Reasons travel as strings, empty for success, and the first fault ends the
 * parse.
 */
#include "host/HostScript.h"

#include "platform/shim/base/Utf8.h"
#include "platform/shim/com/Guid.h"
#include "platform/shim/x11/KeysymTable.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

namespace tesvara::host {

namespace {

// No newline, as getline has already removed it. The '\r' takes care of scripts whose lines end in
// CR LF.
const char kBlanks[] = " \t\r";

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    // Past this test a non-blank exists, so find_last_not_of below cannot come back empty-handed.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Splits off the first word; `rest` is what follows, trimmed.
std::string firstWord(const std::string& text, std::string& rest)
{
    // `text` must be trimmed already, or a leading blank would give an empty word. Without any
    // blank, `end` is npos and the whole text is the word.
    const size_t end = text.find_first_of(kBlanks);
    rest = end == std::string::npos ? std::string() : trimmed(text.substr(end));
    return text.substr(0, end);
}

// Splits at runs of white space, so no word comes out empty. Quotes have no meaning here.
std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    // `prefix` must be in lower case, as only the text is folded. Text shorter than the prefix
    // fails at the size test.
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// The pages the host can load: over HTTP(S), from files, and the empty page.
bool isLoadableUrl(const std::string& url)
{
    // Callers pass the rest of the line, so this is what refuses extra words after a URL.
    if (url.find_first_of(kBlanks) != std::string::npos)
        return false;
    return (startsWithIgnoringCase(url, "http://") && url.size() > 7)
        || (startsWithIgnoringCase(url, "https://") && url.size() > 8)
        || (startsWithIgnoringCase(url, "file:") && url.size() > 5) || url == "about:blank";
}

// A tab number: 1 or more, digits only.
bool readTabNumber(const std::string& word, int& tab)
{
    // Six digits at most keep stoi from overflowing: the largest value is 999999. "007" reads as
    // 7; "0" is refused, though `tab` has then been set to 0.
    if (word.empty() || word.size() > 6
        || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    tab = std::stoi(word);
    return tab >= 1;
}

bool isTagName(const std::string& word)
{
    return !word.empty() && std::isalpha(static_cast<unsigned char>(word[0]))
        && std::all_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// What a key types when pressed alone, as the display's lookup would give it.
std::wstring typedText(unsigned long keysym)
{
    // Keysyms in these ranges equal the Latin-1 character itself: 0x41 types "A".
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return std::wstring(1, static_cast<wchar_t>(keysym));
    // Other Unicode characters have keysyms of 0x01000000 plus the code point: 0x010020AC types
    // U+20AC, the euro sign.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        return std::wstring(1, static_cast<wchar_t>(keysym - 0x01000000));
    switch (keysym) {
    case 0xFF08: // BackSpace
        return L"\b";
    case 0xFF09: // Tab
        return L"\t";
    case 0xFF0D: // Return
    case 0xFF8D: // KP_Enter
        return L"\r";
    case 0xFF1B: // Escape
        return L"\x1B";
    default:
        // Keys such as the arrows type nothing; their stroke still carries a keysym and a virtual
        // key.
        return std::wstring();
    }
}

// Reads the lines one by one, keeping track of the tabs the script has open,
// so that a command about a tab that is not there is a fault of the script.
class ScriptReader {
public:
    // Empty when the line is a command (or nothing), else the reason.
    std::string read(const std::string& line, int number, std::vector<HostCommand>& commands)
    {
        const std::string text = trimmed(line);
        // Tested before ended_, so blank lines and comments may still follow quit.
        if (text.empty() || text[0] == '#')
            return std::string();
        if (ended_)
            return "nothing may follow quit";
        HostCommand command;
        command.line = number;
        command.source = text;
        std::string rest;
        const std::string name = firstWord(text, rest);
        // The command is added only if this gives no reason, so a half-filled one never reaches
        // the list.
        std::string reason = readCommand(name, rest, command);
        if (reason.empty())
            commands.push_back(command);
        return reason;
    }

private:
    std::string readCommand(const std::string& name, const std::string& rest, HostCommand& command)
    {
        if (name == "open") {
            command.kind = HostCommand::Open;
            if (!isLoadableUrl(rest))
                return rest.empty() ? "open needs a URL" : "not an http, https, file or about:blank URL";
            command.argument = rest;
            // Numbers are not reused: after "open", "close 1" and another "open", the new tab is
            // 2. The URL is checked first, so a refused open uses up no number.
            command.tab = nextTab_++;
            open_.insert(command.tab);
            shown_ = command.tab;
            return std::string();
        }
        if (name == "navigate") {
            command.kind = HostCommand::Navigate;
            std::string url = rest;
            std::string afterTab;
            const std::string first = firstWord(rest, afterTab);
            int tab = 0;
            if (!afterTab.empty() && readTabNumber(first, tab)) {
                url = afterTab;
                command.tab = tab;
            }
            if (!isLoadableUrl(url))
                return url.empty() ? "navigate needs a URL" : "not an http, https, file or about:blank URL";
            command.argument = url;
            // With no number given, the shown tab is meant. Navigating a numbered tab does not
            // make it the shown one, and that tab may be hidden.
            return command.tab ? openTab(command.tab) : shownTab(command.tab);
        }
        if (name == "hover") {
            command.kind = HostCommand::Hover;
            const std::vector<std::string> parts = words(rest);
            // "#menu" gives the id "menu"; "#" alone fails here and, not being a tag name, in the
            // next test too.
            if (parts.size() == 1 && parts[0].size() > 1 && parts[0][0] == '#') {
                command.element.id = parts[0].substr(1);
            } else if ((parts.size() == 1 || parts.size() == 2) && isTagName(parts[0])) {
                command.element.tag = parts[0];
                // "hover img 2" sets the index to 2; with the tag alone the index keeps its
                // default.
                if (parts.size() == 2 && !readTabNumber(parts[1], command.element.index))
                    return "the element's number counts from 1";
            } else {
                return "hover needs #ID or TAG [N]";
            }
            return shownTab(command.tab);
        }
        if (name == "script") {
            command.kind = HostCommand::Script;
            std::vector<std::string> parts = words(rest);
            // "frame N" is optional and taken off the front, so that the class id and member are
            // the first two words either way.
            if (parts.size() >= 2 && parts[0] == "frame") {
                if (!readTabNumber(parts[1], command.frame))
                    return "the frame's number counts from 1";
                parts.erase(parts.begin(), parts.begin() + 2);
            }
            if (parts.size() < 2)
                return "script needs a class id and a member";
            shim::CLSID clsid;
            if (shim::FAILED(shim::CLSIDFromString(shim::wideFromUtf8(parts[0].data(), parts[0].size()).c_str(), &clsid)))
                return "not a class id: " + parts[0];
            command.argument = parts[0];
            command.member = parts[1];
            // Splitting at white space cannot yield an empty word, so a pair of quotes stands for
            // an empty argument.
            for (size_t i = 2; i < parts.size(); ++i)
                command.arguments.push_back(parts[i] == "\"\"" ? std::wstring() : shim::wideFromUtf8(parts[i].data(), parts[i].size()));
            return shownTab(command.tab);
        }
        if (name == "key") {
            command.kind = HostCommand::Keys;
            const std::vector<std::string> names = words(rest);
            if (names.empty())
                return "key needs at least one key name";
            for (const std::string& keyName : names) {
                KeyStroke key;
                key.name = keyName;
                key.keysym = ::XStringToKeysym(keyName.c_str());
                key.virtualKey = key.keysym == NoSymbol ? 0 : shim::keysymToVirtualKey(key.keysym);
                // Catches both a name Xlib does not know and a keysym with no virtual key. One bad
                // name refuses the whole line, including the keys before it.
                if (!key.virtualKey)
                    return "unknown key " + keyName;
                key.extended = shim::isExtendedKeysym(key.keysym);
                key.text = typedText(key.keysym);
                command.keys.push_back(key);
            }
            // No tab is noted or required for keys, unlike hover and button.
            return std::string();
        }
        if (name == "snapshot") {
            command.kind = HostCommand::Snapshot;
            if (rest.empty())
                return "snapshot needs a file";
            command.argument = rest;
            return std::string();
        }
        if (name == "show" || name == "hide" || name == "close") {
            command.kind = name == "show" ? HostCommand::Show : name == "hide" ? HostCommand::Hide : HostCommand::Close;
            if (!readTabNumber(rest, command.tab))
                return name + " needs a tab number";
            std::string reason = openTab(command.tab);
            if (!reason.empty())
                return reason;
            // Hiding or closing the shown tab leaves none shown: hover, script and button are then
            // refused until a show or open, and navigate needs a number. Hiding any other tab
            // leaves shown_ alone.
            if (command.kind == HostCommand::Show)
                shown_ = command.tab;
            else if (shown_ == command.tab)
                shown_ = 0;
            // A hidden tab stays in open_ and can be shown again; a closed one is gone for good.
            if (command.kind == HostCommand::Close)
                open_.erase(command.tab);
            return std::string();
        }
        const struct {
            const char* name;
            HostCommand::Kind kind;
        } bare[] = {{"button", HostCommand::Button},
                    {"wait-idle", HostCommand::WaitIdle},
                    {"wait-viewer", HostCommand::WaitViewer},
                    {"quit", HostCommand::Quit}};
        for (const auto& b : bare) {
            if (name != b.name)
                continue;
            command.kind = b.kind;
            if (!rest.empty())
                return name + " takes nothing more";
            if (b.kind == HostCommand::Quit)
                ended_ = true;
            // The button of the tab the script shows, whatever tabs the
            // program opens meanwhile.
            if (b.kind == HostCommand::Button)
                return shownTab(command.tab);
            return std::string();
        }
        return "unknown command";
    }

    std::string openTab(int tab) const
    {
        return open_.count(tab) ? std::string() : "no tab " + std::to_string(tab) + " is open";
    }

    // The shown tab into `tab`, or why there is none.
    std::string shownTab(int& tab) const
    {
        tab = shown_;
        return shown_ ? std::string() : "no tab is shown";
    }

    // Tabs opened and not yet closed, hidden ones included.
    std::set<int> open_;
    int nextTab_ = 1;
    // 0 for none, which is free because numbers start at 1. Any other value is also in open_.
    int shown_ = 0;
    bool ended_ = false;
};

} // namespace

bool HostScript::parse(const std::string& text, std::string& error)
{
    // Emptied first, so that a fault leaves no commands of an earlier script behind. The new ones
    // gather in a local list and are swapped in once the last line has been read.
    commands_.clear();
    std::vector<HostCommand> commands;
    ScriptReader reader;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error matches the script's own lines.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string reason = reader.read(line, number, commands);
        if (!reason.empty()) {
            error = "line " + std::to_string(number) + ": " + reason + ": " + trimmed(line);
            return false;
        }
    }
    commands_.swap(commands);
    return true;
}

bool HostScript::load(const std::string& path, std::string& error)
{
    // Needed here as well, since a file that cannot be opened never gets as far as parse.
    commands_.clear();
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "cannot read the script " + path;
            return false;
        }
        text << file.rdbuf();
    }
    return parse(text.str(), error);
}

} // namespace tesvara::host
