#include "host/LinkOpener.h"

#include "host/OneLine.h"
#include "platform/shim/msg/UserInput.h"
#include "platform/shim/net/ShownAddress.h"

#include <cctype>
#include <cstdio>

namespace tesvara::host {

LinkOpener::LinkOpener(bool toDesktop, const shim::ProgramStarter& start) : toDesktop_(toDesktop), start_(start) {}

LinkOpener::~LinkOpener()
{
    if (installed_)
        shim::setProgramStarter(shim::ProgramStarter());
}

void LinkOpener::install()
{
    installed_ = true;
    shim::setProgramStarter([this](const std::vector<std::string>& arguments) { return fromModule(arguments); });
}

bool LinkOpener::fromModule(const std::vector<std::string>& arguments)
{
    // The stand-in layer starts nothing but the desktop's URL opener.
    const std::vector<std::string> opener = shim::desktopUrlOpenerCommand();
    if (arguments.size() != opener.size() + 1)
        return false;
    // Asked on the module's own thread, there and then.
    const std::string& url = arguments.back();
    const bool fromUser = shim::isAnsweringUserInput();
    if (!fromUser) {
        // No tab took the page (the feed road has none), and a page the module
        // opens on its own never goes to the desktop: nothing opens it.
        std::fprintf(stderr, "tesvara-host: not opened: %s: the viewer opened it on its own, no tab could take it, "
                     "and only links you click go to the desktop's browser\n", oneLine(shim::withoutCredentials(url)).c_str());
        return false;
    }
    if (!isWebUrl(url))
        return opened(url, fromUser);
    // No tab took it: only the desktop's browser can open it, and the
    // module says so when it may not.
    if (!toDesktop_)
        return false;
    record(url);
    return handToDesktop(url, true);
}

void LinkOpener::record(const std::string& url)
{
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(url);
}

bool LinkOpener::handToDesktop(const std::string& url, bool sayOpened)
{
    std::vector<std::string> arguments = shim::desktopUrlOpenerCommand();
    const std::string opener = arguments.front();
    arguments.push_back(url);
    const std::string line = oneLine(shim::withoutCredentials(url));
    // The opener may run for as long as the browser it starts: its end is
    // told from the thread that waits for it, unless the host has ended
    // meanwhile (finishDesktopOpens).
    const std::shared_ptr<DesktopOpens> opens = desktopOpens_;
    int run;
    {
        std::lock_guard<std::mutex> lock(opens->mutex);
        run = opens->started++;
        opens->running[run] = "the desktop's opener (" + opener + ") did not end in time to tell whether it opened "
                              + line;
    }
    const auto ended = [line, opener, sayOpened, opens, run](int status) {
        std::lock_guard<std::mutex> lock(opens->mutex);
        ++opens->ended;
        opens->changed.notify_all();
        if (!opens->running.erase(run))
            return;
        if (status == 0) {
            if (sayOpened) {
                std::printf("opened %s\n", line.c_str());
                std::fflush(stdout);
            }
            return;
        }
        const std::string how = status < 0 ? "ended by a signal" : "exit status " + std::to_string(status);
        std::fprintf(stderr, "tesvara-host: the desktop's opener (%s) could not open %s (%s)\n", opener.c_str(),
                     line.c_str(), how.c_str());
    };
    if (start_ ? start_(arguments) : shim::startProgram(arguments, ended)) {
        if (start_)
            ended(0);
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(opens->mutex);
        opens->running.erase(run);
    }
    std::fprintf(stderr, "tesvara-host: the desktop's browser could not be started for %s\n", line.c_str());
    return false;
}

void LinkOpener::finishDesktopOpens(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(desktopOpens_->mutex);
    desktopOpens_->finishing = true;
    desktopOpens_->changed.wait_until(lock, deadline, [this] { return desktopOpens_->running.empty(); });
    desktopOpens_->finishing = false;
    for (const auto& run : desktopOpens_->running)
        std::fprintf(stderr, "tesvara-host: %s\n", run.second.c_str());
    std::fflush(stderr);
    desktopOpens_->running.clear();
}

int LinkOpener::desktopOpensEndedForTesting() const
{
    std::lock_guard<std::mutex> lock(desktopOpens_->mutex);
    return desktopOpens_->ended;
}

bool LinkOpener::finishingForTesting() const
{
    std::lock_guard<std::mutex> lock(desktopOpens_->mutex);
    return desktopOpens_->finishing;
}

bool LinkOpener::isWebUrl(const std::string& url)
{
    for (const char* scheme : {"http://", "https://"}) {
        size_t i = 0;
        while (scheme[i] && i < url.size()
               && std::tolower(static_cast<unsigned char>(url[i])) == static_cast<unsigned char>(scheme[i]))
            ++i;
        if (!scheme[i])
            return true;
    }
    return false;
}

bool LinkOpener::opened(const std::string& url, bool fromUser)
{
    record(url);
    // One line whatever the link holds.
    std::printf("opened %s\n", oneLine(shim::withoutCredentials(url)).c_str());
    std::fflush(stdout);
    if (!toDesktop_ || !fromUser || !isWebUrl(url))
        return true;
    return handToDesktop(url, false);
}

std::vector<std::string> LinkOpener::openedUrls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
}

} // namespace tesvara::host
