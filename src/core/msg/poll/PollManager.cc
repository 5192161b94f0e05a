/*
 * Drives polling from two pieces of state: a map holding one revision entry per kind, and a
 * repeating timer. Login leads through startAfterLogin to the first poll and starts the timer; a
 * tick while logged in goes through onTick to pollByStyle. The reply to an Object/Poll reaches
 * handlePoll, which lists the kinds that moved ahead and re-arms the timer. A List then ends in
 * handleRevision, which replaces the kind's entry, or in handleListEnded, which clears its
 * in-progress mark. Until one of them runs, or reset empties the map, tracked lists of that kind
 * are skipped.
 */
#include "core/msg/poll/PollManager.h"

#include "core/msg/db/DsObjectDb.h"
#include "core/msg/login/LoginManager.h"
#include "core/msg/net/DsObjectRetrieveAsync.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/AsyncTimer.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/logging/LogStatement.h"

#include <boost/bind/bind.hpp>

#include <cmath>

namespace tesvara {

// These names are both configuration keys and keys of the interval map, so changing one also
// changes which setting is read.
const wchar_t* const PollManager::kTesvaraInactive = L"TesvaraInactive";
const wchar_t* const PollManager::kTesvaraActive = L"TesvaraActive";
const wchar_t* const PollManager::kChatActive = L"ChatActive";

namespace {

const wchar_t* const kDomain = L"PollManager";
const double kTickInterval = 3600;

// Kept outside the instance because pollStyle is static.
int style = PollManager::StyleLight;

// The service's Interval within bounds; 0 (none given) stays 0.
double boundedServiceInterval(double seconds)
{
    // NaN needs its own test: it compares false with both bounds and would otherwise pass through.
    // Examples: 0.5 and -5 become 2, 100000 becomes 86400.
    if (seconds == 0 || std::isnan(seconds))
        return 0;
    if (seconds < PollManager::kShortestServiceInterval)
        return PollManager::kShortestServiceInterval;
    if (seconds > PollManager::kLongestServiceInterval)
        return PollManager::kLongestServiceInterval;
    return seconds;
}

} // namespace

PollManager* PollManager::getInstance()
{
    static PollManager* manager = new PollManager;
    return manager;
}

PollManager::PollManager()
{
    configure();
}

PollManager::~PollManager() {}

void PollManager::configure()
{
    revisions_.clear();
    activityState_ = kTesvaraActive;
    firstPollDone_ = false;
    ConfigManager* config = ConfigManager::getInstance();
    intervals_.clear();
    intervals_[kTesvaraInactive] = config->getDouble(kDomain, kTesvaraInactive, 3600);
    intervals_[kTesvaraActive] = config->getDouble(kDomain, kTesvaraActive, 1800);
    intervals_[kChatActive] = config->getDouble(kDomain, kChatActive, 2);
    // The intervals must be filled in before this call, since a state without one is not adopted.
    // No timer exists yet, so the restart inside does nothing, and the timer created below takes
    // the interval of the resulting state.
    setActivityState(config->get(kDomain, L"State", activityState_));
    // A timer exists whatever the interval: one of 0 stays stopped until an
    // interval is set.
    timer_.reset(AsyncTimer::create(boost::bind(&PollManager::onTick, this), intervalFor(std::wstring()), true));
    readPollStyle();
}

void PollManager::reconfigureForTesting()
{
    // The old timer has to go before configure runs, or setActivityState could start it again. The
    // style is put back by hand because readPollStyle leaves it unchanged for a text it does not
    // know.
    detachFromLogin();
    timer_.reset();
    style = StyleLight;
    configure();
}

int PollManager::pollStyle()
{
    return style;
}

void PollManager::readPollStyle()
{
    const std::wstring text = ConfigManager::getInstance()->get(kDomain, L"Style", std::wstring());
    if (text == L"None")
        style = StyleNone;
    else if (text == L"Light")
        style = StyleLight;
    else if (text == L"Heavy")
        style = StyleHeavy;
}

double PollManager::intervalFor(const std::wstring& state) const
{
    // Uses find, not operator[], so that asking for an unknown state does not add an entry for it.
    const auto found = intervals_.find(state.empty() ? activityState_ : state);
    return found == intervals_.end() ? 0 : found->second;
}

uint64_t PollManager::knownRevision(const std::wstring& kind) const
{
    const Revisions::const_iterator found = revisions_.find(kind);
    return found == revisions_.end() ? 0 : found->second.revision().value();
}

bool PollManager::isTimerRunning() const
{
    return timer_ && timer_->isRunning();
}

double PollManager::timerInterval() const
{
    return timer_ ? timer_->getInterval() : 0;
}

void PollManager::restartTimer(double seconds)
{
    if (seconds == 0)
        seconds = intervalFor(std::wstring());
    if (!timer_)
        return;
    timer_->stop();
    if (seconds != 0) {
        timer_->setInterval(seconds);
        timer_->start();
    }
}

void PollManager::setActivityState(const std::wstring& state)
{
    // Repeating the current state ends here, so frequent calls do not keep pushing the next tick
    // away.
    if (LoginManager::getInstance()->isLoggedOut() || state.empty() || state == activityState_)
        return;
    // A state whose interval is 0 is not adopted, yet the timer still restarts with the current
    // state's interval.
    if (intervalFor(state) != 0)
        activityState_ = state;
    restartTimer(0);
}

void PollManager::onTick()
{
    if (!LoginManager::getInstance()->isLoggedIn())
        return;
    // Re-arming comes before the request, so handlePoll can replace the hour with the reply's
    // interval. If no reply comes, the next tick is still due an hour later.
    restartTimer(kTickInterval);
    pollByStyle();
}

void PollManager::pollByStyle()
{
    if (style == StyleLight)
        TQServerApi::getInstance()->poll(revisions_);
    else if (style == StyleHeavy)
        poll();
}

void PollManager::poll()
{
    if (ConfigManager::getInstance()->getBool(L"DsObjectDb", L"DsObjects", false)) {
        // With the object cache on, a known revision means the cache was loaded or a list was
        // begun, so this poll sends nothing. An empty store falls through to the Contacts list.
        if (!revisions_.empty())
            return;
        if (loadRevisions()) {
            DsObjectRetrieveAsync::getInstance()->post(true);
            return;
        }
    }
    list(L"Contacts", false);
}

bool PollManager::loadRevisions()
{
    std::vector<RevisionStore> stored;
    DsObjectDb::getInstance()->retrieve(stored);
    for (const RevisionStore& revision : stored) {
        revisions_.erase(revision.dsObjectType());
        revisions_.emplace(revision.dsObjectType(), revision);
    }
    return !revisions_.empty();
}

void PollManager::list(const std::wstring& kind, bool memOnly)
{
    if (memOnly) {
        TQServerApi::getInstance()->list(kind, knownRevision(kind), true, 0, -1);
        return;
    }
    const Revisions::iterator found = revisions_.find(kind);
    if (found != revisions_.end() && found->second.listInProgress()) {
        TLOG_DEBUG << "PollManager::list (" << kind << ") in progress, skipping";
        return;
    }
    // The kind is marked before the request goes out, so a second call meanwhile is skipped. A
    // kind seen for the first time gets a placeholder entry to carry the mark.
    if (found != revisions_.end())
        found->second.setListInProgress(true);
    else
        revisions_.emplace(kind, RevisionStore(kind, TQInt64(), true));
    TQServerApi::getInstance()->list(kind, knownRevision(kind), false, 0, -1);
}

void PollManager::handlePoll(const std::vector<RevisionStore>& revisions, double interval)
{
    for (const RevisionStore& revision : revisions) {
        const uint64_t known = knownRevision(revision.dsObjectType());
        // With 40 known, a reported 41 is listed and a reported 40 is not. The reported number is
        // not stored here, so if the List fails, a later poll reply can trigger it again.
        if (revision.revision() != 0 && (known == 0 || known < revision.revision().value()))
            list(revision.dsObjectType(), false);
    }
    restartTimer(boundedServiceInterval(interval));
}

void PollManager::handleRevision(const RevisionStore& revision)
{
    TLOG_DEBUG << "PollManager::handleRevision: " << revision.text();
    // emplace would leave an existing entry untouched, so the old one is erased first. The
    // argument must therefore not refer to an entry of this map.
    revisions_.erase(revision.dsObjectType());
    revisions_.emplace(revision.dsObjectType(), revision);
    DsObjectDb::getInstance()->store(revision);
}

void PollManager::handleListEnded(const std::wstring& kind)
{
    const Revisions::iterator found = revisions_.find(kind);
    if (found != revisions_.end())
        found->second.setListInProgress(false);
}

void PollManager::onLoginState(const std::wstring& state)
{
    // Every state other than logged in, including those on the way to a login, clears what was
    // learned.
    if (state == LoginManager::kLoggedIn)
        startAfterLogin();
    else
        reset();
}

void PollManager::startAfterLogin()
{
    if (!firstPollDone_) {
        firstPollDone_ = true;
        poll();
    }
    // An interval of 0 is a timer that never runs.
    if (timer_ && timer_->getInterval() != 0)
        timer_->start();
}

void PollManager::attachToLogin()
{
    if (attached_)
        return;
    attached_ = true;
    loginStateChanged.connect(this, &PollManager::onLoginState);
}

void PollManager::detachFromLogin()
{
    // The timer is stopped even when the login signal was never connected.
    if (timer_)
        timer_->stop();
    if (!attached_)
        return;
    attached_ = false;
    loginStateChanged.disconnect(this);
}

void PollManager::reset()
{
    revisions_.clear();
    activityState_ = kTesvaraActive;
    if (timer_)
        timer_->stop();
    firstPollDone_ = false;
}

} // namespace tesvara
