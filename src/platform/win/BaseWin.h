#pragma once

#include "platform/shim/msg/Messages.h"

namespace tesvara {

// A top-level window of the program: registers its class on first use,
// creates its window on demand and routes the window's messages to the object.
class BaseWin {
public:
    // The record CreateWindowExW is called with.
    struct CreateParams {
        shim::DWORD exStyle;
        const wchar_t* className;
        const wchar_t* windowName;
        shim::DWORD style;
        int x, y, width, height;
        shim::HWND parent;
        void* menu;
        shim::HINSTANCE instance;
    };

    shim::HWND hwnd = nullptr;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    bool visible = false;

    BaseWin() {}
    BaseWin(const BaseWin&) = delete;
    BaseWin& operator=(const BaseWin&) = delete;
    virtual ~BaseWin();

    virtual void fillWindowClass(shim::WNDCLASSEXW& windowClass);
    virtual void fillCreateParams(CreateParams& params);
    virtual const wchar_t* className() = 0;
    virtual shim::LRESULT handleMessage(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                        shim::LPARAM lParam);

    // Registers the class when needed and creates the window.
    void create();
    void show();
    void hide();
    // Destroys the window now and the object from a job of the program's
    // thread, after the message in progress.
    void destroyLater();

    // The window that owns every program window: the browser's top-level
    // window, given by the plug-in (null without one). Its owned windows stay
    // over it, and the viewer keeps it from taking input while shown.
    static shim::HWND owner();
    // A window that owns them in the plug-in's place; null gives the place
    // back.
    static void setOwnerForTesting(shim::HWND owner);

private:
    static shim::LRESULT windowProc(shim::HWND window, shim::UINT message, shim::WPARAM wParam,
                                    shim::LPARAM lParam);
};

} // namespace tesvara
