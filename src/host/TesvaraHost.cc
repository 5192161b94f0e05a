#include "host/TesvaraHost.h"

#include "host/BrowserExtensions.h"
#include "host/BrowserRegistry.h"
#include "host/FeedOutcome.h"
#include "host/FolderListingPage.h"
#include "host/HostScript.h"
#include "host/LinkOpener.h"
#include "host/ModuleImages.h"
#include "host/ModuleLibrary.h"
#include "host/PageLoader.h"
#include "host/PictureOutcome.h"
#include "host/ScreenPresence.h"
#include "host/ScriptRunner.h"
#include "host/ViewerWatch.h"
#include "platform/shim/base/Utf8.h"
#include "platform/shim/image/ImageReader.h"
#include "platform/shim/msg/DisplayLayer.h"
#include "platform/shim/msg/Messages.h"
#include "platform/shim/net/ShownAddress.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tesvara::host {

void TesvaraHost::prepareEnvironment(const HostOptions& options)
{
    if (!options.headless)
        return;
    ::setenv("TESVARA_NULL_DISPLAY", "1", 1);
    ::setenv("TESVARA_SOFTWARE_RENDERING", "1", 1);
}

int TesvaraHost::run(const HostOptions& given)
{
    // A picture opens as its folder does: in a tab, and the viewer on it.
    HostOptions options = given;
    std::string pictureFolder;
    if (!options.openPage.empty() && pictureFolderUrl(options.openPage, pictureFolder))
        options.openPage = pictureFolder;
    if (!options.launchFeed.empty() && pictureFolderUrl(options.launchFeed, pictureFolder)) {
        if (!options.openPage.empty() || !options.scriptPath.empty()) {
            std::fprintf(stderr, "tesvara-host: %s: this is a picture, not a feed; --open %s shows its folder\n",
                         options.launchFeed.c_str(), shellWord(options.launchFeed).c_str());
            return Usage;
        }
        options.openPage = pictureFolder;
        options.launchFeed.clear();
    }

    // A feed that cannot be read is told at once, before the module loads,
    // unless it is on the web: the viewer then opens on it at once, whatever
    // the server does, and says in its own words what went wrong, which the
    // host says too.
    std::string feedUrl;
    if (!options.launchFeed.empty()) {
        feedUrl = urlOf(options.launchFeed);
        std::string reason;
        if (!LinkOpener::isWebUrl(feedUrl) && !resolveFeed(options.launchFeed, feedUrl, reason)) {
            std::fprintf(stderr, "tesvara-host: %s: %s\n", shim::withoutCredentials(options.launchFeed).c_str(),
                         reason.c_str());
            return Failed;
        }
    }

    // The script is read whole before anything happens, so that a faulty
    // one changes nothing.
    HostScript script;
    if (!options.scriptPath.empty()) {
        std::string error;
        if (!script.load(options.scriptPath, error)) {
            std::fprintf(stderr, "tesvara-host: %s: %s\n", options.scriptPath.c_str(), error.c_str());
            return Usage;
        }
    }

    // Links the viewer opens: printed, and on a display also handed to the
    // desktop's browser. In place before the module could open any.
    const bool onDisplay = !options.headless && !shim::DisplayLayer::instance().isNull();
    LinkOpener links(onDisplay && options.desktopBrowser);
    links.install();

    ModuleLibrary module;
    const std::string path = ModuleLibrary::besideProgram();
    const std::vector<std::string> missing = ModuleImages::missing(path);
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing)
            names += (names.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "tesvara-host: images the viewer draws are missing beside %s: %s "
                     "(scripts/build makes them)\n", path.c_str(), names.c_str());
        return Failed;
    }
    if (!module.load(path)) {
        std::fprintf(stderr, "tesvara-host: %s\n", module.error().c_str());
        return Failed;
    }
    const shim::HRESULT registered = module.registerServer();
    if (registered != shim::S_OK) {
        std::fprintf(stderr, "tesvara-host: registering %s failed (0x%08X)\n", path.c_str(),
                     static_cast<unsigned>(registered));
        return Failed;
    }
    if (!BrowserRegistry::recordVersion()) {
        std::fprintf(stderr, "tesvara-host: the registry cannot be written\n");
        return Failed;
    }

    const PictureOutcome pictures;
    const FeedOutcome feeds;
    if (!options.launchFeed.empty())
        module.launchFromFeed(feedUrl);
    const int status = options.scriptPath.empty() && options.openPage.empty()
                           ? watchLaunch(options, feedUrl, pictures, feeds)
                           : runInBrowser(script, options, links);
    // Every link handed to the desktop is told before the host ends.
    links.finishDesktopOpens(ScreenPresence::busyLimitEnds());
    return status;
}

std::string TesvaraHost::urlOf(const std::string& argument)
{
    if (argument.find("://") != std::string::npos || argument.compare(0, 5, "file:") == 0
        || argument.compare(0, 6, "about:") == 0)
        return argument;
    std::string path = argument;
    if (path.empty() || path[0] != '/') {
        char here[PATH_MAX];
        if (!::getcwd(here, sizeof here))
            return std::string();
        path = std::string(here) + "/" + path;
    }
    return fileUrl(path);
}

bool TesvaraHost::pictureFolderUrl(const std::string& argument, std::string& folderUrl)
{
    const std::string url = urlOf(argument);
    std::string path;
    if (url.empty() || !FolderListingPage::pathOfUrl(shim::wideFromUtf8(url.data(), url.size()), path))
        return false;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The first bytes tell a picture, whatever the file's name.
    char head[16] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(head, sizeof head);
    if (!shim::ImageReader::find(reinterpret_cast<const uint8_t*>(head), static_cast<size_t>(file.gcount())))
        return false;
    // The folder as its tab names it: without "." or ".." steps.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return false;
    const std::string canonical = resolved;
    folderUrl = fileUrl(canonical.substr(0, canonical.rfind('/'))) + "/";
    return true;
}

bool TesvaraHost::resolveFeed(const std::string& argument, std::string& url, std::string& reason)
{
    url = urlOf(argument);
    if (url.empty()) {
        reason = "the current folder cannot be read";
        return false;
    }
    const std::wstring wideUrl = shim::wideFromUtf8(url.data(), url.size());
    std::string folder;
    if (FolderListingPage::folderOfUrl(wideUrl, folder)) {
        reason = "this is a folder, not a feed; tesvara-host --open " + shellWord(argument) + " shows its pictures";
        return false;
    }
    std::string bytes;
    if (!PageLoader::load(wideUrl, bytes, &reason)) {
        reason = "could not be loaded: " + reason;
        return false;
    }
    if (bytes.empty()) {
        reason = "the feed is empty";
        return false;
    }
    return true;
}

std::string TesvaraHost::shellWord(const std::string& text)
{
    bool plain = !text.empty();
    for (unsigned char c : text)
        plain = plain && (std::isalnum(c) || std::strchr("/-._+,:=@%", c));
    if (plain)
        return text;
    // Within single quotes only a single quote is special: it ends the
    // quotes, stands escaped, and they begin again.
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string TesvaraHost::fileUrl(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += digits[c >> 4];
            url += digits[c & 15];
        }
    }
    return url;
}

int TesvaraHost::watchLaunch(const HostOptions& options, const std::string& feedUrl,
                             const PictureOutcome& pictures, const FeedOutcome& feeds)
{
    ViewerWatch viewer;
    if (!viewer.waitUntilShown(kShowSeconds)) {
        std::fprintf(stderr, "tesvara-host: the viewer did not open within %.0f s\n", kShowSeconds);
        return Failed;
    }
    // Without a display that answers, the window is on the null display,
    // where nobody could close it: the run ends as a headless one does.
    const bool headless = options.headless || shim::DisplayLayer::instance().isNull();
    int status = Ok;
    const ViewerWatch::Settle settled = viewer.settle(kSettleSeconds);
    if (settled == ViewerWatch::Unreadable || (settled != ViewerWatch::Gone && !viewer.frame())) {
        std::fprintf(stderr, "tesvara-host: the viewer's window could not be read\n");
        return Failed;
    }
    if (settled == ViewerWatch::StillChanging) {
        std::fprintf(stderr, "tesvara-host: the viewer still changed after %.0f s\n", kSettleSeconds);
        status = NotSettled;
    }
    if (!options.snapshotPath.empty()) {
        if (!viewer.writeFrame(options.snapshotPath)) {
            std::fprintf(stderr, settled == ViewerWatch::Gone && !viewer.frame()
                                     ? "tesvara-host: the viewer was closed before %s could be taken\n"
                                     : "tesvara-host: cannot write %s\n",
                         options.snapshotPath.c_str());
            return Failed;
        }
        std::printf("%s\n", options.snapshotPath.c_str());
        std::fflush(stdout);
    }
    // The viewer got no picture at all: the feed could not be loaded, none
    // of its pictures could, or it holds nothing the viewer shows.
    const auto noPicture = [&] {
        std::string cause = feeds.failure(feedUrl);
        if (cause.empty())
            cause = pictures.loadFailure("feed");
        if (cause.empty())
            cause = "the feed holds no media the viewer recognises";
        std::fprintf(stderr, "tesvara-host: %s: %s\n", shim::withoutCredentials(options.launchFeed).c_str(),
                     cause.c_str());
        std::fflush(stderr);
        status = Failed;
    };
    if (settled == ViewerWatch::Settled && !pictures.gotPicture())
        noPicture();
    if (!headless)
        ScreenPresence::waitWhileShown(nullptr);
    // The user closed the viewer before it settled: no failure of the
    // viewer's, but what it had told by then (a feed that failed, or held
    // nothing to show) is told too.
    if (settled == ViewerWatch::Gone && !pictures.gotPicture()
        && (!feeds.failure(feedUrl).empty() || feeds.toldNothingToShow()))
        noPicture();
    return status;
}

int TesvaraHost::runInBrowser(const HostScript& script, const HostOptions& options, LinkOpener& links)
{
    BrowserExtensions extensions;
    std::string error;
    if (!extensions.load(error)) {
        std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
        return Failed;
    }
    ScriptRunner runner(extensions);
    runner.setLinkHandler(
        [&links](const std::wstring& url, bool fromUser) { links.opened(shim::utf8FromWide(url), fromUser); });
    if (!options.launchFeed.empty())
        runner.expectViewer();
    if (!options.openPage.empty()) {
        const std::string url = urlOf(options.openPage);
        error = url.empty() ? "the current folder cannot be read" : runner.openAndPress(url);
        if (!error.empty()) {
            std::fprintf(stderr, "tesvara-host: %s: %s\n", shim::withoutCredentials(options.openPage).c_str(),
                         error.c_str());
            return Failed;
        }
    } else if (!runner.run(script, error)) {
        std::fprintf(stderr, "tesvara-host: %s: %s\n", options.scriptPath.c_str(), error.c_str());
        return Failed;
    }
    if (!options.snapshotPath.empty()) {
        error = runner.snapshot(options.snapshotPath);
        if (!error.empty()) {
            std::fprintf(stderr, "tesvara-host: %s\n", error.c_str());
            return Failed;
        }
        std::printf("%s\n", options.snapshotPath.c_str());
        std::fflush(stdout);
    }
    // On a display the browser stays, whatever the script's last command,
    // until its user has closed its tabs, the viewer (open or on its way)
    // and the button that returns to it.
    const bool headless = options.headless || shim::DisplayLayer::instance().isNull();
    if (!headless && !runner.quitted())
        runner.stayWhileShown();
    return runner.wroteUnsettledSnapshot() ? NotSettled : Ok;
}

} // namespace tesvara::host
