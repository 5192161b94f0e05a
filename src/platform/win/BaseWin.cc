/*
 * Ties a native window to a C++ object. create passes the object as the creation parameter,
 * windowProc stores it in the window's user data at WM_NCCREATE, and later messages find it there
 * and go to handleMessage. That method keeps hwnd, position, size and visible in step with the
 * window, so these fields can change inside the system calls that send the messages. show and hide
 * create the window on demand. A subclass supplies className and may override the two fill methods
 * to change the class or the creation values.
 */
#include "platform/win/BaseWin.h"

#include "core/utils/ThreadQueue.h"
#include "platform/win/WinServices.h"
#include "ui/viewer/Plugin.h"

#include <cstdint>

namespace tesvara {

using namespace shim;

namespace {

HWND ownerForTesting = nullptr;

} // namespace

HWND BaseWin::owner()
{
    if (ownerForTesting)
        return ownerForTesting;
    Plugin* plugin = Plugin::instance();
    return plugin ? static_cast<HWND>(plugin->parentWindow()) : nullptr;
}

void BaseWin::setOwnerForTesting(HWND window)
{
    ownerForTesting = window;
}

BaseWin::~BaseWin() {}

void BaseWin::fillWindowClass(WNDCLASSEXW& windowClass)
{
    windowClass.cbSize = sizeof(WNDCLASSEXW);
    windowClass.lpfnWndProc = &BaseWin::windowProc;
    windowClass.hInstance = static_cast<HINSTANCE>(getModuleInstance());
    windowClass.hCursor = LoadCursorW(nullptr, idcArrow());
    windowClass.hbrBackground = nullptr;
    windowClass.lpszMenuName = L"";
    windowClass.lpszClassName = className();
    windowClass.style = 0;
}

void BaseWin::fillCreateParams(CreateParams& params)
{
    params.exStyle = 0;
    params.className = className();
    params.windowName = L"Tesvara";
    params.style = WS_POPUP;
    params.x = static_cast<int>(x);
    params.y = static_cast<int>(y);
    params.width = static_cast<int>(width);
    params.height = static_cast<int>(height);
    params.parent = owner();
    params.menu = nullptr;
    params.instance = static_cast<HINSTANCE>(getModuleInstance());
}

void BaseWin::create()
{
    HINSTANCE instance = static_cast<HINSTANCE>(getModuleInstance());
    WNDCLASSEXW existing = {};
    // Windows with the same className share one registration, so the values the first one filled
    // in hold for the later ones.
    if (!GetClassInfoExW(instance, className(), &existing)) {
        WNDCLASSEXW windowClass = {};
        fillWindowClass(windowClass);
        RegisterClassExW(&windowClass);
    }
    CreateParams params = {};
    fillCreateParams(params);
    // WM_NCCREATE stores the handle; a refused creation leaves it null.
    HWND created = CreateWindowExW(params.exStyle, params.className, params.windowName, params.style,
                                   params.x, params.y, params.width, params.height, params.parent,
                                   params.menu, params.instance, this);
    // The browser's window may close on its own thread meanwhile (its tab
    // closed): the window then goes without an owner.
    if (!created && params.parent && !IsWindow(params.parent))
        created = CreateWindowExW(params.exStyle, params.className, params.windowName, params.style, params.x,
                                  params.y, params.width, params.height, nullptr, params.menu, params.instance,
                                  this);
    hwnd = created;
}

void BaseWin::show()
{
    if (visible)
        return;
    visible = true;
    if (!hwnd)
        create();
    ShowWindow(hwnd, SW_SHOWNORMAL);
}

void BaseWin::hide()
{
    if (!visible)
        return;
    visible = false;
    if (!hwnd)
        create();
    ShowWindow(hwnd, SW_HIDE);
}

void BaseWin::destroyLater()
{
    // DestroyWindow sends WM_NCDESTROY through windowProc before it returns, so the object must
    // still exist here. Call destroyLater once, and for heap objects only, since each call posts a
    // delete.
    if (hwnd)
        DestroyWindow(hwnd);
    ThreadQueue::getInstance()->post([this] { delete this; });
}

LRESULT BaseWin::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOVE:
        // The macros keep the sign: a low word of 0xFFF6 is -10, as on a monitor left of the main
        // one.
        x = static_cast<float>(GET_X_LPARAM(lParam));
        y = static_cast<float>(GET_Y_LPARAM(lParam));
        break;
    case WM_SIZE:
        // Sizes are unsigned words: an lParam of 0x02580320 gives width 800 and height 600.
        width = static_cast<uint16_t>(lParam & 0xFFFF);
        height = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
        break;
    case WM_NCCREATE:
        hwnd = window;
        break;
    case WM_NCDESTROY:
        // The handle is dead after this message; with both fields reset, a later show creates a
        // new window.
        hwnd = nullptr;
        visible = false;
        break;
    default:
        break;
    }
    // Handled messages come here as well; WM_NCCREATE needs the default's true result, or creation
    // would fail.
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT BaseWin::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    BaseWin* object;
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* params = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        object = static_cast<BaseWin*>(params->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    } else {
        object = reinterpret_cast<BaseWin*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    // Messages such as WM_GETMINMAXINFO can arrive before WM_NCCREATE, when no object is stored
    // yet.
    if (!object)
        return DefWindowProcW(window, message, wParam, lParam);
    return object->handleMessage(window, message, wParam, lParam);
}

} // namespace tesvara
