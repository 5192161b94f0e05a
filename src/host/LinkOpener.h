#pragma once

// Where the links the viewer follows out of itself go, besides the tab the
// stand-in browser opens for them: each is printed on standard output as
// "opened URL", and when the host runs on a display an http or https link
// the user clicked is also handed to the desktop's own browser (xdg-open).
// A page the module opens on its own (its welcome page) stays in its tab,
// and no other scheme (javascript:, file:, data:, ...) ever reaches the
// desktop.
//
// Installed as the stand-in layer's program starter, it also receives the
// links the module hands to the desktop itself when no tab can take them.
// Of those, one the module opens on its own opens nowhere: it is refused,
// said so on standard error, and not printed as opened. One the user
// clicked is printed as opened only once the desktop's opener has ended
// well; when it fails, standard error says so instead.
//
// A link a tab opened is printed at once; when the desktop's opener then
// fails on it, standard error says so.
//
// Before the host ends it waits for the openers still running, so that
// every link handed to the desktop is told (finishDesktopOpens).

#include "platform/shim/shell/UrlOpener.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tesvara::host {

class LinkOpener {
public:
    // toDesktop: whether http and https links go to the desktop's browser,
    // started by `start` (tests record instead: a link it takes counts as
    // opened), or without one by the desktop's opener, whose end is awaited.
    explicit LinkOpener(bool toDesktop, const shim::ProgramStarter& start = shim::ProgramStarter());
    // Restores the stand-in layer's own starter when installed.
    ~LinkOpener();
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;

    // Takes the place of the stand-in layer's program starter, so that the
    // module's own desktop opens come here.
    void install();

    // A link opened (UTF-8), by the user's click or not: printed, and handed
    // to the desktop when it may be. False only when the desktop's browser
    // could not be started. Any thread.
    bool opened(const std::string& url, bool fromUser);

    // Whether the URL is http or https (the scheme in any case).
    static bool isWebUrl(const std::string& url);

    // The links opened so far, in order.
    std::vector<std::string> openedUrls() const;

    // Waits until every run of the desktop's opener has ended and been told,
    // but not past the deadline: one still running then is said on standard
    // error not to have ended in time, and its end is not told. Any thread.
    void finishDesktopOpens(std::chrono::steady_clock::time_point deadline);

    // How many runs of the desktop's opener have ended.
    int desktopOpensEndedForTesting() const;
    // Whether finishDesktopOpens is waiting for a run.
    bool finishingForTesting() const;

private:
    bool fromModule(const std::vector<std::string>& arguments);
    void record(const std::string& url);
    // Hands the link to the desktop's opener; printed as opened once that
    // has ended well when `sayOpened`. False when it could not be started.
    bool handToDesktop(const std::string& url, bool sayOpened);

    // The runs of the desktop's opener, shared with the threads that wait
    // for them, which may outlive this object.
    struct DesktopOpens {
        std::mutex mutex;
        std::condition_variable changed;
        // The runs not yet told, by a number of their own: what is said of
        // each if it does not end in time.
        std::map<int, std::string> running;
        int started = 0;
        int ended = 0;
        bool finishing = false;
    };

    const bool toDesktop_;
    const shim::ProgramStarter start_;
    bool installed_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    const std::shared_ptr<DesktopOpens> desktopOpens_ = std::make_shared<DesktopOpens>();
};

} // namespace tesvara::host
