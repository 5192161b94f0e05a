#include "ui/viewer/ServiceStart.h"

#include "core/msg/login/LoginManager.h"
#include "core/msg/poll/PollManager.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"
#include "core/utils/ThreadQueue.h"
#include "feeds/DownloadPartner.h"
#include "feeds/SearchProviders.h"
#include "render/BitmapManager.h"
#include "render/Effect.h"
#include "stats/BaseUpdater.h"
#include "stats/ConfigUpdater.h"
#include "stats/StatsStreamUpdater.h"
#include "stats/Stats.h"
#include "stats/StatsUpdater.h"
#include "stats/WelcomeUpdater.h"
#include "ui/viewer/Plugin.h"
#include "ui/viewer/UIController.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

namespace tesvara {

namespace {

// Set once and never cleared.
struct StartState {
    boost::mutex mutex;
    bool started = false;
    bool ready = false;
    int waiters = 0;
    boost::condition_variable readyCondition;
    ServiceStartObserver observer;
};

StartState& startState()
{
    // Never destroyed: a browser thread may still be waiting at exit.
    static StartState* state = new StartState;
    return *state;
}

} // namespace

void runServiceInitAndWait()
{
    StartState& state = startState();
    boost::unique_lock<boost::mutex> lock(state.mutex);
    // Creating the queue starts the program's thread.
    ThreadQueue* queue = ThreadQueue::getInstance();
    const bool onQueueThread = queue->isQueueThread();
    if (!state.started) {
        state.started = true;
        if (onQueueThread) {
            lock.unlock();
            initServicesOnUiThread();
            lock.lock();
        } else {
            queue->post(&initServicesOnUiThread);
        }
    }
    // The program's thread never waits: the job it would wait for may be
    // queued behind the job it is running.
    if (onQueueThread)
        return;
    ++state.waiters;
    while (!state.ready)
        state.readyCondition.wait(lock);
    --state.waiters;
}

void initServicesOnUiThread()
{
    StartState& state = startState();
    ServiceStartObserver observer;
    {
        boost::mutex::scoped_lock lock(state.mutex);
        observer = state.observer;
    }
    auto started = [&observer](const char* service) {
        if (observer)
            observer(service);
    };

    ConfigManager::getInstance()->fetchConfig();
    started("config");
    startBitmapLoader();
    started("bitmapLoader");
    registerEffects();
    started("effects");
    Storage* storage = Storage::getInstance();
    storage->open();
    started("storage");
    initProcessServices();
    started("platform");
    connectReportingServices();
    WelcomeUpdater::instance()->start();
    started("welcomeUpdater");
    StatsUpdater::instance();
    started("statsUpdater");
    ConfigUpdater::instance();
    started("configUpdater");
    StatsStreamUpdater::instance();
    started("statsStreamUpdater");
    SearchProviders::instance();
    started("searchProviders");
    // The video libraries are not among them: the first video loads them
    // (initAvLibraries), and loading them here would hold up the first frame.

    boost::mutex::scoped_lock lock(state.mutex);
    state.ready = true;
    state.readyCondition.notify_all();
}

void connectReportingServices()
{
    // The updaters reach the viewer only through these.
    BaseUpdater::setViewerVisibleHook([] { return UIController::instance()->isVisible(); });
    BaseUpdater::setUpdateOfferHook(
        [](const std::wstring& version, const std::wstring& url, const std::wstring& signature) {
            if (Plugin* plugin = Plugin::instance())
                plugin->offerUpdate(version, url, signature);
        });
    WelcomeUpdater::setHooks(
        [](const std::wstring& url, bool newTab, bool foreground) {
            if (Plugin* plugin = Plugin::instance())
                plugin->openUrl(url, newTab, foreground);
        },
        [](const std::wstring& id) { DownloadPartner::instance()->setId(id); },
        [](const std::wstring& url) { DownloadPartner::instance()->setOpenSearchUrl(url); });
    // The statistics reach the login and the poller only through these.
    Stats::setMessagingHooks(&LoginManager::postResumeSession, [](const std::wstring& activity) {
        PollManager::getInstance()->setActivityState(activity);
    });
}

void stopBackgroundServices()
{
    StatsUpdater::instance()->stop();
    ConfigUpdater::instance()->stop();
    StatsStreamUpdater::instance()->stop();
}

void setServiceStartObserver(const ServiceStartObserver& observer)
{
    StartState& state = startState();
    boost::mutex::scoped_lock lock(state.mutex);
    state.observer = observer;
}

bool isServiceStartReady()
{
    StartState& state = startState();
    boost::mutex::scoped_lock lock(state.mutex);
    return state.ready;
}

int serviceStartWaiters()
{
    StartState& state = startState();
    boost::mutex::scoped_lock lock(state.mutex);
    return state.waiters;
}

} // namespace tesvara
