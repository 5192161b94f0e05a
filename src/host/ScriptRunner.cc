#include "host/ScriptRunner.h"

#include "host/BrowserExtensions.h"
#include "host/FolderListingPage.h"
#include "host/OneLine.h"
#include "host/FeedOutcome.h"
#include "host/PictureOutcome.h"
#include "host/ScreenPresence.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/msg/IdleWait.h"
#include "platform/shim/msg/InputEvent.h"
#include "platform/shim/net/ShownAddress.h"
#include "platform/shim/time/SystemClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tesvara::host {

namespace {

std::wstring wide(const std::string& text)
{
    return shim::wideFromUtf8(text.data(), text.size());
}

// An address as it may be shown (ShownAddress.h), on one line.
std::string withoutQuery(const std::string& url)
{
    return oneLine(shim::shownAddress(url));
}

std::string hresultText(shim::HRESULT hr)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return code;
}

} // namespace

ScriptRunner::ScriptRunner(BrowserExtensions& extensions) : extensions_(extensions), browser_(Browser::create())
{
    for (const BrowserTab::HelperMaker& make : extensions_.helperMakers())
        browser_->addHelper(make);
    browser_->setButtonMaker(extensions_.buttonMaker());
}

void ScriptRunner::setLinkHandler(const Browser::LinkHandler& handler)
{
    browser_->setLinkHandler(handler);
}

void ScriptRunner::stayWhileShown()
{
    // A viewer on its way holds the host until it shows; one seen already
    // may have come and gone while the script ran, and is not waited for
    // again: the user's close of the last tab ends the host then.
    if (viewerExpected_ && !viewer_.sawViewer())
        ScreenPresence::waitForViewer(kShowSeconds, browser_.get(), viewer_.showingsSeen());
    ScreenPresence::waitWhileShown(browser_.get());
}

ScriptRunner::~ScriptRunner()
{
    quit();
}

bool ScriptRunner::run(const HostScript& script, std::string& error)
{
    for (const HostCommand& command : script.commands()) {
        const std::string reason = runCommand(command);
        if (!reason.empty()) {
            error = "line " + std::to_string(command.line) + ": " + reason + ": " + command.source;
            return false;
        }
        if (command.kind == HostCommand::Quit)
            break;
    }
    return true;
}

std::string ScriptRunner::openAndPress(const std::string& url)
{
    // As a user does: the button is pressed once the page shows and the
    // program has taken it, not once every transfer the program started for
    // it has ended (the feed the page announces may never answer). The
    // viewer then shows that feed loading, and what became of it.
    const boost::shared_ptr<BrowserTab> tab = tabs_[1] = browser_->openTab(wide(url));
    if (!tab)
        return "the tab did not open";
    // A tab its user closed before the viewer came is where they left: no
    // failure of the page's.
    const auto userLeft = [&tab] { return tab->isClosed() || tab->closeRequested(); };
    std::string reason = waitForPage(*tab, false);
    if (userLeft())
        return std::string();
    if (!reason.empty())
        return reason;
    const PictureOutcome pictures;
    const FeedOutcome feeds;
    reason = pressButton(tab, false);
    if (reason.empty())
        reason = waitForPictures(*tab, pictures, feeds);
    else if (userLeft())
        return std::string();
    return reason;
}

std::string ScriptRunner::runCommand(const HostCommand& command)
{
    const auto found = tabs_.find(command.tab);
    BrowserTab* tab = found == tabs_.end() ? nullptr : found->second.get();
    switch (command.kind) {
    case HostCommand::Open:
        tabs_[command.tab] = browser_->openTab(wide(command.argument));
        if (!tabs_[command.tab])
            return "the tab did not open";
        return waitForPage(*tabs_[command.tab]);
    case HostCommand::Navigate:
        tab->navigate(wide(command.argument));
        return waitForPage(*tab);
    case HostCommand::Hover:
        return hover(*tab, command.element);
    case HostCommand::Script:
        return runScript(*tab, command);
    case HostCommand::Button: {
        const PictureOutcome pictures;
        const FeedOutcome feeds;
        std::string reason = pressButton(found->second);
        if (reason.empty())
            reason = waitForPictures(*tab, pictures, feeds);
        return reason;
    }
    case HostCommand::Keys:
        pressKeys(command.keys);
        return std::string();
    case HostCommand::WaitIdle:
        return waitIdle();
    case HostCommand::WaitViewer:
        return waitForViewer();
    case HostCommand::Snapshot:
        return snapshot(command.argument);
    case HostCommand::Show:
        browser_->showTab(found->second);
        return std::string();
    case HostCommand::Hide:
        tab->setShown(false);
        return std::string();
    case HostCommand::Close:
        browser_->closeTab(found->second);
        tabs_.erase(found);
        return std::string();
    case HostCommand::Quit:
        quit();
        quitted_ = true;
        return std::string();
    }
    return "unknown command";
}

std::string ScriptRunner::hover(BrowserTab& tab, const ElementPick& element)
{
    const bool found = element.id.empty() ? tab.hoverTag(wide(element.tag), element.index)
                                          : tab.hover(wide(element.id));
    if (found)
        return std::string();
    return element.id.empty() ? "the page has no " + element.tag + " number " + std::to_string(element.index)
                              : "the page has no element with id " + element.id;
}

std::string ScriptRunner::runScript(BrowserTab& tab, const HostCommand& command)
{
    shim::CLSID clsid;
    shim::CLSIDFromString(wide(command.argument).c_str(), &clsid);
    std::string error;
    const ScriptObjectMaker make = extensions_.scriptObjectMaker(clsid, error);
    if (!make)
        return error;
    const ScriptRun run = tab.runScript(command.frame, make, {ScriptCall{wide(command.member), command.arguments}});
    if (run.created == shim::E_INVALIDARG)
        return "the page has no frame " + std::to_string(command.frame);
    if (shim::FAILED(run.created))
        return "the object was not made (" + hresultText(run.created) + ")";
    // A refusal is the page's failure, not the browser's: the script goes on.
    if (!run.granted) {
        std::printf("script: %s is not safe for scripting on this page\n", command.argument.c_str());
    } else if (shim::FAILED(run.calls.front().result)) {
        std::printf("script: %s failed (%s)\n", command.member.c_str(), hresultText(run.calls.front().result).c_str());
    } else {
        std::printf("script: %s = %s\n", command.member.c_str(),
                    shim::utf8FromWide(run.calls.front().value).c_str());
    }
    std::fflush(stdout);
    return std::string();
}

std::string ScriptRunner::pressButton(const boost::shared_ptr<BrowserTab>& tab, bool transfersToo)
{
    // The program may put a tab of its own in front at any moment (a first
    // start's welcome page): the tab comes back to the front, as its user
    // would bring it back, and once the program has taken it as the current
    // page its button is pressed, unless another tab came in front meanwhile.
    for (int tries = 0; tries < kPressTries; ++tries) {
        // Closed by the browser, or by its user (while its page loaded, say).
        if (tab->isClosed() || tab->closeRequested())
            return "the tab was closed";
        if (browser_->shownTab() != tab)
            browser_->showTab(tab);
        const std::string idle = waitIdle(transfersToo);
        if (!idle.empty())
            return idle;
        const shim::HRESULT hr = browser_->pressToolbarButton(tab);
        if (hr == shim::S_FALSE)
            continue;
        if (hr == shim::E_INVALIDARG)
            return "no toolbar button is registered";
        if (shim::FAILED(hr))
            return "the button refused the press (" + hresultText(hr) + ")";
        return std::string();
    }
    return "other tabs kept coming to the front";
}

void ScriptRunner::pressKeys(const std::vector<KeyStroke>& keys)
{
    for (const KeyStroke& key : keys) {
        shim::InputEvent event;
        event.virtualKey = key.virtualKey;
        event.extendedKey = key.extended;
        event.time = shim::GetTickCount();
        event.type = shim::InputEvent::keyPress;
        event.text = key.text;
        shim::routeInput(event);
        event.type = shim::InputEvent::keyRelease;
        event.text.clear();
        shim::routeInput(event);
    }
}

std::string ScriptRunner::waitIdle(bool transfersToo)
{
    if (!browser_->settle())
        return "a tab did not answer";
    const shim::DWORD limit = static_cast<shim::DWORD>(kIdleSeconds * 1000);
    if (!(transfersToo ? shim::waitForProcessIdle(limit) : shim::waitForThreadsIdle(limit)))
        return "the program was still busy after " + std::to_string(static_cast<int>(kIdleSeconds)) + " s";
    return std::string();
}

std::string ScriptRunner::waitForViewer()
{
    viewerExpected_ = true;
    // Showing the viewer is the program's own work: transfers it started
    // (a feed that never answers) do not hold it.
    const std::string idle = waitIdle(false);
    if (!idle.empty())
        return idle;
    // Meanwhile the user may close a tab, as one closes a page the program
    // put in front of the one they were on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kShowSeconds);
    while (!viewer_.waitUntilShown(kLookSeconds)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return "the viewer did not open";
        ScreenPresence::closeRequestedTabs(*browser_);
    }
    return std::string();
}

std::string ScriptRunner::waitForPage(BrowserTab& tab, bool transfersToo)
{
    // The tab's page has loaded once the tab has run its jobs (the load
    // ends with DocumentComplete); the program then takes the page.
    const std::string idle = waitIdle(transfersToo);
    if (!idle.empty())
        return idle;
    if (tab.isLoading())
        return "the page was still loading after its time";
    const std::string error = tab.loadError();
    return error.empty() ? std::string() : "the page could not be loaded: " + error;
}

std::string ScriptRunner::waitForPictures(BrowserTab& tab, const PictureOutcome& pictures, const FeedOutcome& feeds)
{
    const std::string opened = waitForViewer();
    if (!opened.empty())
        return opened;
    // Pictures arrive on threads the idle wait does not see; a settled
    // picture has them.
    const ViewerWatch::Settle settled = viewer_.settle(kSettleSeconds);
    if (pictures.gotPicture())
        return std::string();
    // A page that announces a feed the viewer could not get holds media all
    // the same: the feed's failure, as the viewer's own load found it, is
    // the cause.
    std::string feedFailure;
    for (const std::wstring& feed : tab.announcedFeeds()) {
        const std::string url = shim::utf8FromWide(feed);
        const std::string failure = feeds.failure(url);
        if (!failure.empty()) {
            feedFailure = "the page's feed " + withoutQuery(url) + " " + failure;
            break;
        }
    }
    // A viewer its user closed first failed at nothing but what it had told
    // by then: a feed that failed, or one that held nothing to show.
    if (settled == ViewerWatch::Gone && !feeds.toldNothingToShow())
        return feedFailure;
    const boost::intrusive_ptr<BrowserObject> page = tab.topBrowser();
    std::string folder;
    const bool isFolder = page && FolderListingPage::folderOfUrl(page->url(), folder);
    const std::string failure = pictures.loadFailure(isFolder ? "folder" : "page");
    if (!failure.empty())
        return failure;
    if (isFolder)
        return "the folder holds no pictures the viewer shows";
    if (!feedFailure.empty())
        return feedFailure;
    // The media may have been in a frame that showed empty: the first few
    // are named, so that the line stays one a person reads.
    std::string frames;
    const auto named = tab.failedFrames();
    for (const auto& frame : named) {
        frames += (frames.empty() ? " (its frame " : "; its frame ") + withoutQuery(shim::utf8FromWide(frame.first))
                  + " " + frame.second;
    }
    const size_t more = tab.failedFrameCount() - std::min(tab.failedFrameCount(), named.size());
    if (more > 0)
        frames += "; and " + std::to_string(more) + " more frame" + (more == 1 ? "" : "s") + " that showed empty";
    return "the page holds no media the viewer recognises" + (frames.empty() ? frames : frames + ")");
}

std::string ScriptRunner::snapshot(const std::string& path)
{
    if (!browser_->settle())
        return "a tab did not answer";
    // Only a viewer on its way (a launch, a press of the button) is waited
    // for; without one there is nothing to wait for.
    if (!viewer_.waitUntilShown(viewerExpected_ ? kShowSeconds : 0))
        return "no viewer is shown (press the toolbar button on a page with media first)";
    const ViewerWatch::Settle settled = viewer_.settle(kSettleSeconds);
    if (settled == ViewerWatch::Unreadable || !viewer_.frame())
        return settled == ViewerWatch::Gone ? "the viewer was closed before " + path + " could be taken"
                                            : "the viewer's window could not be read";
    if (!viewer_.writeFrame(path))
        return "cannot write " + path;
    if (settled == ViewerWatch::StillChanging) {
        std::fprintf(stderr, "tesvara-host: the viewer still changed after %.0f s; %s shows its last frame\n",
                     kSettleSeconds, path.c_str());
        unsettled_ = true;
    }
    return std::string();
}

void ScriptRunner::quit()
{
    tabs_.clear();
    if (browser_)
        browser_->quit();
}

} // namespace tesvara::host
