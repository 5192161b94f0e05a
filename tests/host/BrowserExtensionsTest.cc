// test-labels: platform-browser
// The stand-in browser's side of the registry: the version it reports to the
// module, and the helper object and toolbar button it finds where the
// module's registration put them, made through the module's class objects.
#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "platform/ie/ClassIds.h"
#include "platform/ie/ComServer.h"
#include "platform/ie/ManualThreadQueue.h"
#include "platform/shim/registry/Registry.h"
#include "platform/win/WinServices.h"
#include "support/LinkedModule.h"
#include "support/ScopedRegistry.h"

#include "core/utils/TextUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tesvara;
using namespace tesvara::host;

namespace {

// Creates the key if it is absent, otherwise opens it, and sets one string value beside those
// already there. The function returns void because ASSERT_EQ needs that; a failed assertion leaves
// this helper but not the calling test.
void writeText(shim::HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text)
{
    shim::HKEY key;
    ASSERT_EQ(shim::RegCreateKeyExW(root, path.c_str(), 0, shim::KEY_WRITE, &key, nullptr), shim::ERROR_SUCCESS);
    // The size is in bytes and counts the terminating null: L"Yes" is written as (3 + 1) *
    // sizeof(wchar_t) bytes.
    EXPECT_EQ(shim::RegSetValueExW(key, name, shim::REG_SZ, reinterpret_cast<const shim::BYTE*>(text.c_str()),
                                   static_cast<shim::DWORD>((text.size() + 1) * sizeof(wchar_t))),
              shim::ERROR_SUCCESS);
    shim::RegCloseKey(key);
}

// Both prefixes end in a backslash, so a class id or any other subkey name can be appended
// directly.
const wchar_t kExtensions[] = L"Software\\Microsoft\\Internet Explorer\\Extensions\\";
const wchar_t kHelpers[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects\\";
const wchar_t kToolbarKind[] = L"{1FBA04EE-3024-11D2-8F1F-0000F87ABD16}";

} // namespace

TEST(BrowserRegistry, TheRecordedVersionIsTheOneTheModuleReads)
{
    test::ScopedRegistry registry;
    // Reading 0 first proves that no version was recorded beforehand, so the 7 below can come only
    // from recordVersion.
    EXPECT_EQ(getIeMajorVersion(), 0);
    ASSERT_TRUE(BrowserRegistry::recordVersion());
    EXPECT_EQ(getIeMajorVersion(), 7);
}

TEST(BrowserRegistry, FindsTheHelperObjectAndTheButtonTheModuleRegistered)
{
    test::ScopedRegistry registry;
    ASSERT_EQ(DllRegisterServer(), shim::S_OK);
    const std::string module = toUtf8(getModuleFileName());
    // An empty path would let the comparisons below pass on two empty strings.
    ASSERT_FALSE(module.empty());

    const std::vector<RegisteredClass> helpers = BrowserRegistry::helperObjects();
    // The count is asserted, not just expected, because the next checks index the first element.
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_EQ(helpers[0].clsid, CLSID_TesvaraBho);
    EXPECT_EQ(helpers[0].serverPath, module);

    const std::vector<RegisteredButton> buttons = BrowserRegistry::toolbarButtons();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].button, GUID_LaunchButton);
    EXPECT_EQ(buttons[0].text, L"Launch Tesvara");
    EXPECT_EQ(buttons[0].handler.clsid, CLSID_LaunchButtonHandler);
    EXPECT_EQ(buttons[0].handler.serverPath, module);

    // The context object is registered as a class, not as an extension.
    EXPECT_EQ(BrowserRegistry::serverPath(CLSID_TesvaraContext), module);
    // Both lists were non-empty above, so finding them empty now shows that unregistering removed
    // the entries.
    DllUnregisterServer();
    EXPECT_TRUE(BrowserRegistry::helperObjects().empty());
    EXPECT_TRUE(BrowserRegistry::toolbarButtons().empty());
}

// Entries another installer left half-written, or of another kind, are
// passed over without hiding the well-formed ones.
TEST(BrowserRegistry, PassesOverEntriesItCannotUse)
{
    test::ScopedRegistry registry;
    ASSERT_EQ(DllRegisterServer(), shim::S_OK);
    const std::wstring handler = L"{A593AC90-A8E3-4927-A56C-4BC556059BE8}";
    // No module for this class.
    const std::wstring orphan = L"{00000000-1111-2222-3333-444444444444}";
    // The subkey's name is what identifies the helper, so the value "x" is filler. The first name
    // is no class id; the second is well formed, but no server is registered for it.
    writeText(shim::HKEY_LOCAL_MACHINE, std::wstring(kHelpers) + L"not a class", L"", L"x");
    writeText(shim::HKEY_LOCAL_MACHINE, std::wstring(kHelpers) + orphan, L"", L"x");

    // Each row has its own reason to be passed over: another kind of extension, a target that is
    // no class id, a target without a module, a button not visible by default, and a key whose own
    // name is no class id.
    const struct {
        const wchar_t* key;
        const wchar_t* kind;
        const wchar_t* target;
        const wchar_t* visible;
    } buttons[] = {
        {L"{10000000-0000-0000-0000-000000000001}", L"{00000000-0000-0000-0000-000000000000}", handler.c_str(), L"Yes"},
        {L"{10000000-0000-0000-0000-000000000002}", kToolbarKind, L"not a class", L"Yes"},
        {L"{10000000-0000-0000-0000-000000000003}", kToolbarKind, orphan.c_str(), L"Yes"},
        {L"{10000000-0000-0000-0000-000000000004}", kToolbarKind, handler.c_str(), L"No"},
        {L"no-class-name", kToolbarKind, handler.c_str(), L"yes"},
    };
    // These entries go in beside the module's own, under the same parent key, so the reader meets
    // good and bad ones in a single enumeration.
    for (const auto& b : buttons) {
        const std::wstring key = std::wstring(kExtensions) + b.key;
        writeText(shim::HKEY_LOCAL_MACHINE, key, L"CLSID", b.kind);
        writeText(shim::HKEY_LOCAL_MACHINE, key, L"ClsidExtension", b.target);
        writeText(shim::HKEY_LOCAL_MACHINE, key, L"Default Visible", b.visible);
    }

    const std::vector<RegisteredClass> helpers = BrowserRegistry::helperObjects();
    // Still one helper after two unusable additions, and below still one button after five: the
    // bad entries neither appear nor end the enumeration early.
    ASSERT_EQ(helpers.size(), 1u);
    EXPECT_EQ(helpers[0].clsid, CLSID_TesvaraBho);
    const std::vector<RegisteredButton> found = BrowserRegistry::toolbarButtons();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].button, GUID_LaunchButton);
}

// The button is made through the module's class object; it reports itself
// enabled, and a press posts the launch to the program's thread, where it
// does nothing while no page is current.
TEST(BrowserExtensions, TheRegisteredButtonIsMadeByTheModuleAndAPressPostsTheLaunch)
{
    test::ScopedRegistry registry;
    // Declared before the extensions and the buttons, so it is destroyed after them and outlives
    // whatever they may post.
    ManualThreadQueue queue;
    ASSERT_EQ(DllRegisterServer(), shim::S_OK);
    BrowserExtensions extensions;
    // The path is the one registration records as the server, so it must be tied to the linked
    // module before load looks the classes up.
    extensions.useModule(toUtf8(getModuleFileName()), test::linkedModule());
    std::string error;
    ASSERT_TRUE(extensions.load(error)) << error;

    std::vector<std::unique_ptr<ToolbarButton>> buttons = extensions.createButtons();
    ASSERT_EQ(buttons.size(), 1u);
    ToolbarButton& button = *buttons[0];
    EXPECT_EQ(button.entry().text, L"Launch Tesvara");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.press(), shim::S_OK);
    // One pending task right after the press shows that the launch was posted and not run inside
    // press; it runs in runUntilIdle.
    EXPECT_EQ(queue.pendingCount(), 1u);
    queue.runUntilIdle();
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(BrowserExtensions, AModuleThatCannotBeLoadedIsNamed)
{
    test::ScopedRegistry registry;
    ASSERT_EQ(DllRegisterServer(), shim::S_OK);
    // Registration has to come first, as this replaces the server path it wrote for one class. The
    // null name selects the key's default value, which is where the path is kept.
    writeText(shim::HKEY_CLASSES_ROOT, L"CLSID\\{BF1E9238-4B57-4A10-81F1-5513706C657C}\\InprocServer32", nullptr,
              L"/nonexistent/libgone.so");
    BrowserExtensions extensions;
    std::string error;
    EXPECT_FALSE(extensions.load(error));
    // The message must contain the path itself, so that a user can tell which module failed to
    // load.
    EXPECT_NE(error.find("/nonexistent/libgone.so"), std::string::npos) << error;
}
