// test-labels: platform-browser
// The stand-in browser's command script: what each command reads as, and
// that a faulty script is refused whole with the line and the reason.
#include "host/HostScript.h"
#include "platform/shim/msg/VirtualKeys.h"
#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tesvara;
using namespace tesvara::host;

// Feeds command text to HostScript and checks both the commands it yields and the errors it gives.
// Parsing does more than split words: it follows which tabs are open and which one is shown, so a
// command without a tab number gets its tab while the script is read, and one with no tab to act
// on is refused there. The first and third tests check accepted text field by field, the second
// goes through refusals, and the last reads from disk. A refusal returns false, sets the error
// text and leaves the command list empty, even on a script object that held commands before.
TEST(HostScript, ReadsEveryCommandWithItsTabAndArguments)
{
    const std::string text = "# a comment, then a blank line\n"
                             "\n"
                             "open http://127.0.0.1:8080/page.html\n"
                             "   open file:///tmp/pictures/   \n"
                             "navigate 1 https://127.0.0.1/next\n"
                             "navigate about:blank\n"
                             "hover #photo\n"
                             "hover IMG 3\n"
                             "hover a\n"
                             "button\n"
                             "key Escape Right a\n"
                             "wait-idle\n"
                             "wait-viewer\n"
                             "snapshot /tmp/a folder/wall.png\n"
                             "hide 2\n"
                             "show 1\n"
                             "close 2\n"
                             "quit\n"
                             "# comments may follow quit\n";
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.parse(text, error)) << error;
    const std::vector<HostCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 16u);

    const struct {
        HostCommand::Kind kind;
        int line;
        int tab;
        const char* argument;
    } expected[] = {
        {HostCommand::Open, 3, 1, "http://127.0.0.1:8080/page.html"},
        {HostCommand::Open, 4, 2, "file:///tmp/pictures/"},
        {HostCommand::Navigate, 5, 1, "https://127.0.0.1/next"},
        // Without a number: the shown tab, the one opened last.
        {HostCommand::Navigate, 6, 2, "about:blank"},
        {HostCommand::Hover, 7, 2, ""},
        {HostCommand::Hover, 8, 2, ""},
        {HostCommand::Hover, 9, 2, ""},
        // The button of the shown tab too, whatever tab is in front then.
        {HostCommand::Button, 10, 2, ""},
        {HostCommand::Keys, 11, 0, ""},
        {HostCommand::WaitIdle, 12, 0, ""},
        {HostCommand::WaitViewer, 13, 0, ""},
        {HostCommand::Snapshot, 14, 0, "/tmp/a folder/wall.png"},
        {HostCommand::Hide, 15, 2, ""},
        {HostCommand::Show, 16, 1, ""},
        {HostCommand::Close, 17, 2, ""},
        {HostCommand::Quit, 18, 0, ""},
    };
    for (size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(c[i].source);
        EXPECT_EQ(c[i].kind, expected[i].kind);
        EXPECT_EQ(c[i].line, expected[i].line);
        EXPECT_EQ(c[i].tab, expected[i].tab);
        EXPECT_EQ(c[i].argument, expected[i].argument);
    }
    // The source is the line without its outer blanks; error messages quote the same text.
    EXPECT_EQ(c[1].source, "open file:///tmp/pictures/");

    // The # only marks an id and is not part of it; the tag then stays empty.
    EXPECT_EQ(c[4].element.id, "photo");
    EXPECT_EQ(c[4].element.tag, "");
    // The tag keeps the case it was written in.
    EXPECT_EQ(c[5].element.tag, "IMG");
    EXPECT_EQ(c[5].element.index, 3);
    EXPECT_EQ(c[6].element.tag, "a");
    // Without a number, a tag means its first element, since elements count from 1.
    EXPECT_EQ(c[6].element.index, 1);

    const std::vector<KeyStroke>& keys = c[8].keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].virtualKey, shim::VK_ESCAPE);
    // Escape carries the control character 0x1B as its text, while the arrow key below has no text
    // and is marked extended.
    EXPECT_EQ(keys[0].text, L"\x1B");
    EXPECT_FALSE(keys[0].extended);
    EXPECT_EQ(keys[1].virtualKey, shim::VK_RIGHT);
    EXPECT_TRUE(keys[1].extended);
    EXPECT_EQ(keys[1].text, L"");
    // A letter's virtual key is its capital, whatever case the script uses; the text keeps the
    // small letter.
    EXPECT_EQ(keys[2].virtualKey, static_cast<unsigned>('A'));
    EXPECT_EQ(keys[2].text, L"a");
}

TEST(HostScript, AFaultyLineRefusesTheWholeScriptNamingTheLineAndTheCommand)
{
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"open http://127.0.0.1/\nhvr #x\n", "line 2: unknown command: hvr #x"},
        {"open\n", "line 1: open needs a URL: open"},
        {"open javascript:alert(1)\n", "line 1: not an http, https, file or about:blank URL: open javascript:alert(1)"},
        {"open http://\n", "line 1: not an http, https, file or about:blank URL: open http://"},
        {"navigate http://127.0.0.1/\n", "line 1: no tab is shown: navigate http://127.0.0.1/"},
        {"open about:blank\nnavigate 2 http://127.0.0.1/\n", "line 2: no tab 2 is open: navigate 2 http://127.0.0.1/"},
        {"open about:blank\nhover\n", "line 2: hover needs #ID or TAG [N]: hover"},
        {"open about:blank\nhover #\n", "line 2: hover needs #ID or TAG [N]: hover #"},
        {"open about:blank\nhover img 0\n", "line 2: the element's number counts from 1: hover img 0"},
        {"open about:blank\nhover img 1 2\n", "line 2: hover needs #ID or TAG [N]: hover img 1 2"},
        {"open about:blank\nhide 1\nhover img\n", "line 3: no tab is shown: hover img"},
        {"key\n", "line 1: key needs at least one key name: key"},
        {"key Escape NoSuchKey\n", "line 1: unknown key NoSuchKey: key Escape NoSuchKey"},
        {"snapshot\n", "line 1: snapshot needs a file: snapshot"},
        {"show\n", "line 1: show needs a tab number: show"},
        {"open about:blank\nshow 0\n", "line 2: show needs a tab number: show 0"},
        {"open about:blank\nclose 1\nshow 1\n", "line 3: no tab 1 is open: show 1"},
        {"hide 1\n", "line 1: no tab 1 is open: hide 1"},
        {"button now\n", "line 1: button takes nothing more: button now"},
        {"button\n", "line 1: no tab is shown: button"},
        {"open about:blank\nopen about:blank\nclose 2\nbutton\n", "line 4: no tab is shown: button"},
        {"open about:blank\nscript version\n", "line 2: script needs a class id and a member: script version"},
        {"open about:blank\nscript {nonsense} version\n", "line 2: not a class id: {nonsense}: script {nonsense} version"},
        {"open about:blank\nscript frame 0 {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} version\n",
         "line 2: the frame's number counts from 1: script frame 0 {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} version"},
        {"script {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} version\n",
         "line 1: no tab is shown: script {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} version"},
        {"quit\nbutton\n", "line 2: nothing may follow quit: button"},
    };
    for (const auto& c : cases) {
        HostScript script;
        std::string error;
        // A good script goes in first so that there are two commands to lose; on a fresh object
        // the check for an empty list could not tell clearing from never having filled it.
        ASSERT_TRUE(script.parse("open about:blank\nbutton\n", error)) << error;
        EXPECT_FALSE(script.parse(c.script, error)) << c.script;
        EXPECT_EQ(error, c.error);
        // Nothing read before the fault is kept, nor anything from before.
        EXPECT_TRUE(script.commands().empty()) << c.script;
    }
}

// A page script names the object's class, the member and its text
// arguments, in the page itself or in one of its frames.
TEST(HostScript, ReadsAPageScriptWithItsFrameAndArguments)
{
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.parse("open http://127.0.0.1/\n"
                             "script {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} launch feeds/a.xml \"\" item-7\n"
                             "script frame 2 {7734CED8-99A0-4DAC-9BC6-44D2F5132B78} version\n",
                             error))
        << error;
    const std::vector<HostCommand>& c = script.commands();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1].kind, HostCommand::Script);
    EXPECT_EQ(c[1].tab, 1);
    // Frame 0 is the page itself and is what a script without the word frame gets. Written frame
    // numbers start at 1, so "frame 0" is refused rather than read as the page.
    EXPECT_EQ(c[1].frame, 0);
    EXPECT_EQ(c[1].argument, "{7734CED8-99A0-4DAC-9BC6-44D2F5132B78}");
    EXPECT_EQ(c[1].member, "launch");
    // A pair of quotes stands for an empty argument and keeps its place, so item-7 remains the
    // third.
    EXPECT_EQ(c[1].arguments, (std::vector<std::wstring>{L"feeds/a.xml", L"", L"item-7"}));
    EXPECT_EQ(c[2].frame, 2);
    EXPECT_EQ(c[2].member, "version");
    EXPECT_TRUE(c[2].arguments.empty());
}

TEST(HostScript, LoadsAFileAndNamesOneItCannotRead)
{
    test::TempDir dir;
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is loaded. The lines end in CR LF, and the carriage return must not
        // reach the command: the argument checked below is exactly about:blank.
        std::ofstream(dir.file("ok.script")) << "open about:blank\r\nquit\r\n";
    }
    HostScript script;
    std::string error;
    ASSERT_TRUE(script.load(dir.file("ok.script"), error)) << error;
    ASSERT_EQ(script.commands().size(), 2u);
    EXPECT_EQ(script.commands()[0].argument, "about:blank");

    // The same object still holds the two commands just loaded, so this also shows that a failed
    // load drops them.
    EXPECT_FALSE(script.load(dir.file("missing.script"), error));
    // With no line read there is no line number to give; the message names the path instead.
    EXPECT_EQ(error, "cannot read the script " + dir.file("missing.script"));
    EXPECT_TRUE(script.commands().empty());
}
