/*
 * Turns viewer events into the counters and timings of a Stats object. recordLaunch starts the
 * clocks, setMode and startSlideView book the time since the last mark and then move that mark,
 * and recordExit books the rest and saves. Mode and slide changes take two calls: the announcing
 * setter first, then the change, which uses up the announcement. Detail and wall calls share one
 * current slide type, the index into the cubes. Two hooks held outside the object pass launches
 * and exits on.
 */
#include "stats/Stats.h"

#include "core/utils/PlatformServices.h"
#include "core/utils/Storage.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cstring>
#include <locale>

namespace tesvara {

namespace {

// A function static is made on the first call, so the hook can be used whatever the order in which
// other statics are initialised. It starts empty, and callers test it before calling.
Stats::ResumeLoginHook& resumeLoginHook()
{
    static Stats::ResumeLoginHook hook;
    return hook;
}

Stats::ActivityStateHook& activityStateHook()
{
    static Stats::ActivityStateHook hook;
    return hook;
}

void setActivityState(const wchar_t* state)
{
    if (activityStateHook())
        activityStateHook()(state);
}

// The mode the viewer has when it is not running: no slide type.
const int noRole = 4;
// Like noRole, these are one past the last index of their cube dimension, so cubeEntry rejects
// them as well.
const int noContentType = 6;
const int noSource = 33;

// Gives the address of a slot, or null when the index is outside the table. The size comes from
// the array type, so the bound follows the declaration: timesByMode_ has 4 slots, so
// ModeNotRunning (4) gives null and no time is booked for it.
template <class Value, size_t Size>
Value* entry(Value (&table)[Size], int index)
{
    return index >= 0 && static_cast<size_t>(index) < Size ? &table[index] : nullptr;
}

template <class Value, size_t Size>
Value valueAt(const Value (&table)[Size], int index)
{
    return index >= 0 && static_cast<size_t>(index) < Size ? table[index] : Value();
}

// The cube form of entry: all three indices must be in range, otherwise the result is null and the
// caller counts nothing.
template <class Value>
Value* cubeEntry(Value (&cube)[Stats::RoleTypes][Stats::ContentTypes][Stats::ContentSources], int r,
                 int t, int s)
{
    if (r < 0 || r >= Stats::RoleTypes || t < 0 || t >= Stats::ContentTypes || s < 0 ||
        s >= Stats::ContentSources)
        return nullptr;
    return &cube[r][t][s];
}

template <class Value>
Value cubeValue(const Value (&cube)[Stats::RoleTypes][Stats::ContentTypes][Stats::ContentSources],
                int r, int t, int s)
{
    if (r < 0 || r >= Stats::RoleTypes || t < 0 || t >= Stats::ContentTypes || s < 0 ||
        s >= Stats::ContentSources)
        return Value();
    return cube[r][t][s];
}

// Takes the null that entry and cubeEntry give for a bad index, so callers need no check of their
// own.
template <class Value>
void increment(Value* counter)
{
    if (counter)
        ++*counter;
}

// The download sites this build may come from, in id order: the product's
// own, a browser maker's, a social network, two blog platforms, a software
// portal.
const char* const downloadSites[] = {
    "tesvara.example.com", "browser.example.net", "social.example.org",
    "blogs-one.example.com", "blogs-two.example.com", "downloads.example.net",
};
// Where this build is downloaded from (a build setting).
#ifndef TESVARA_DOWNLOAD_SITE
#define TESVARA_DOWNLOAD_SITE "tesvara.example.com"
#endif
const char* const buildDownloadSite = TESVARA_DOWNLOAD_SITE;

} // namespace

double percentOf(unsigned a, unsigned b)
{
    if (b == 0)
        return 0;
    // Converted before multiplying, so nothing overflows or truncates: 1 of 3 gives 33.33. The
    // result exceeds 100 when a is larger than b.
    return static_cast<double>(a) * 100.0 / static_cast<double>(b);
}

// Replaces both hooks at once; an empty function switches that notification off.
void Stats::setMessagingHooks(const ResumeLoginHook& resumeLogin, const ActivityStateHook& activityState)
{
    resumeLoginHook() = resumeLogin;
    activityStateHook() = activityState;
}

const char* const Stats::buildVersion = "1.8.0.4272";

Stats* Stats::instance()
{
    // Never deleted, so the object stays usable while other statics are destroyed at process end.
    static Stats* stats = new Stats;
    return stats;
}

Stats::Stats()
{
    reset();
    // loadCounters may fail after overwriting some counters, so a failure clears everything again,
    // removes the stored searches and saves the empty period.
    if (!loadCounters())
        resetAfterReport();
}

// Puts every counter, clock and pending announcement in its starting state without saving. The
// current mode becomes ModeNotRunning too, so the next setMode only sets the mode. The OpenGL
// extension source is left alone.
void Stats::reset()
{
    const double now = currentTimeSeconds();
    periodStart_ = slideStart_ = launchTime_ = modeStart_ = now;
    currentRole_ = noRole;
    currentContentType_ = noContentType;
    currentSource_ = noSource;
    pendingContentChange_ = NoContentChange;
    currentMode_ = ModeNotRunning;
    pendingModeTransition_ = NoModeTransition;
    slideLoadPending_ = false;
    softwareRendererStatus_ = 2;
    numLaunches_ = 0;
    totalViewerTime_ = 0;
    numModeTransitions_ = 0;
    numAdThumbClicks_ = numShareFeedbackClicks_ = numEnableClicks_ = numShareTesvaraClicks_ = 0;
    std::fill(std::begin(searchesByType_), std::end(searchesByType_), 0u);
    std::fill(std::begin(exitsByMethod_), std::end(exitsByMethod_), 0u);
    std::fill(std::begin(viewsByMode_), std::end(viewsByMode_), 0u);
    std::fill(std::begin(launchesByMethod_), std::end(launchesByMethod_), 0u);
    std::fill(std::begin(timesByMode_), std::end(timesByMode_), 0.0);
    std::fill(std::begin(modeTransitionsByMethod_), std::end(modeTransitionsByMethod_), 0u);
    std::fill(std::begin(contentChangesByMethod_), std::end(contentChangesByMethod_), 0u);
    std::fill(std::begin(wallActionsByMethod_), std::end(wallActionsByMethod_), 0u);
    std::memset(slideViews_, 0, sizeof slideViews_);
    std::memset(failedLoads_, 0, sizeof failedLoads_);
    std::memset(selectedWallViews_, 0, sizeof selectedWallViews_);
    std::memset(wallViews_, 0, sizeof wallViews_);
    for (int r = 0; r < RoleTypes; ++r)
        for (int t = 0; t < ContentTypes; ++t)
            for (int s = 0; s < ContentSources; ++s) {
                averageSlideTime_[r][t][s] = RunningAverage();
                averageLoadTime_[r][t][s] = RunningAverage();
            }
}

bool Stats::hasSlideType() const
{
    return currentRole_ != noRole && currentContentType_ != noContentType && currentSource_ != noSource;
}

// Books the running view under the current slide type, so it must run before that type or
// slideStart_ changes. With a mean of 4 over 2 views, a view of 10 seconds gives (4 x 2 + 10) / 3
// = 6.
void Stats::closeSlideView(double now)
{
    if (slideLoadPending_)
        increment(cubeEntry(failedLoads_, currentRole_, currentContentType_, currentSource_));
    if (RunningAverage* average =
            cubeEntry(averageSlideTime_, currentRole_, currentContentType_, currentSource_))
        average->add(now - slideStart_);
}

void Stats::recordLaunch(int method)
{
    const double now = currentTimeSeconds();
    // The first setMode after a launch does not touch modeStart_, so the first mode's time runs
    // from here.
    launchTime_ = modeStart_ = slideStart_ = now;
    increment(entry(launchesByMethod_, method));
    ++numLaunches_;
    if (resumeLoginHook())
        resumeLoginHook()();
    setActivityState(L"TesvaraActive");
}

void Stats::recordExit(int method)
{
    const double now = currentTimeSeconds();
    totalViewerTime_ += now - launchTime_;
    // Time and slide are booked while currentMode_ still names the mode being left; after the
    // change below, entry would give null.
    if (double* time = entry(timesByMode_, currentMode_))
        *time += now - modeStart_;
    if (currentMode_ == ModeDetail && hasSlideType())
        closeSlideView(now);
    currentMode_ = ModeNotRunning;
    increment(entry(exitsByMethod_, method));
    // Saved once all the counters of this exit are in.
    saveCounters();
    setActivityState(L"TesvaraInactive");
}

// Held until the next setMode, which clears it even if the mode turns out to be the same.
void Stats::setModeTransitionMethod(int method)
{
    pendingModeTransition_ = method;
}

void Stats::setMode(int mode)
{
    // Entering the first mode after a launch, or the same mode again, is no transition: nothing is
    // counted and no clock moves.
    if (currentMode_ == ModeNotRunning || currentMode_ == mode) {
        currentMode_ = mode;
        pendingModeTransition_ = NoModeTransition;
        return;
    }
    // Changes nobody announced are not this user's doing: the mode stays.
    if (pendingModeTransition_ == NoModeTransition)
        return;
    const double now = currentTimeSeconds();
    ++numModeTransitions_;
    increment(entry(modeTransitionsByMethod_, pendingModeTransition_));
    if (double* time = entry(timesByMode_, currentMode_))
        *time += now - modeStart_;
    modeStart_ = slideStart_ = now;
    currentMode_ = mode;
    pendingModeTransition_ = NoModeTransition;
}

void Stats::setContentChangeMethod(int method)
{
    pendingContentChange_ = method;
}

// Needs a fresh setContentChangeMethod before each slide, because the announcement is cleared at
// the end.
void Stats::startSlideView(int roleType, int contentType, int contentSource)
{
    if (pendingContentChange_ == NoContentChange)
        return;
    const double now = currentTimeSeconds();
    // The previous slide is closed first, while slideLoadPending_, slideStart_ and the current
    // type still describe it. If it is still pending, it counts as a failed load.
    if (hasSlideType())
        closeSlideView(now);
    slideLoadPending_ = true;
    increment(entry(contentChangesByMethod_, pendingContentChange_));
    increment(cubeEntry(slideViews_, roleType, contentType, contentSource));
    increment(entry(viewsByMode_, currentMode_));
    slideStart_ = now;
    currentRole_ = roleType;
    currentContentType_ = contentType;
    currentSource_ = contentSource;
    pendingContentChange_ = NoContentChange;
}

// The load time runs from slideStart_. Clearing the pending flag keeps closeSlideView from
// counting this slide as failed.
void Stats::recordSlideLoaded()
{
    if (!hasSlideType() || currentMode_ == ModeNotRunning)
        return;
    if (RunningAverage* average =
            cubeEntry(averageLoadTime_, currentRole_, currentContentType_, currentSource_))
        average->add(currentTimeSeconds() - slideStart_);
    slideLoadPending_ = false;
}

void Stats::countWallAction(int action)
{
    increment(entry(wallActionsByMethod_, action));
}

void Stats::countWallView(int roleType, int contentType, int contentSource)
{
    currentRole_ = roleType;
    currentContentType_ = contentType;
    currentSource_ = contentSource;
    increment(entry(viewsByMode_, currentMode_));
    increment(cubeEntry(wallViews_, roleType, contentType, contentSource));
}

// Sets the current type as countWallView does, but adds nothing to viewsByMode_.
void Stats::countSelectedWallView(int roleType, int contentType, int contentSource)
{
    currentRole_ = roleType;
    currentContentType_ = contentType;
    currentSource_ = contentSource;
    increment(cubeEntry(selectedWallViews_, roleType, contentType, contentSource));
}

// The text is stored under the type's number even when the type is outside the table and so not
// counted.
void Stats::recordSearch(int type, const std::wstring& query)
{
    increment(entry(searchesByType_, type));
    Storage::getInstance()->addValue(L"Stats", L"Searches", std::to_wstring(type), query);
}

void Stats::countAdThumbClick()
{
    ++numAdThumbClicks_;
}

void Stats::countShareFeedbackClick()
{
    ++numShareFeedbackClicks_;
}

void Stats::countEnableClick()
{
    ++numEnableClicks_;
}

void Stats::countShareTesvaraClick()
{
    ++numShareTesvaraClicks_;
}

void Stats::setSoftwareRendererStatus(int status)
{
    softwareRendererStatus_ = status;
}

// The save comes last, so that the next process loads the empty period and not the counters
// already reported.
void Stats::resetAfterReport()
{
    reset();
    Storage::getInstance()->removeGroup(L"Stats", L"Searches");
    saveCounters();
}

int Stats::downloadSiteId()
{
    // Ids are positions from 1: a match at index 3 gives 4. Case is ignored by the classic
    // locale's rules, whatever the global locale is, and an unlisted site gives 1.
    for (size_t i = 0; i < sizeof downloadSites / sizeof downloadSites[0]; ++i)
        if (boost::algorithm::iequals(downloadSites[i], buildDownloadSite, std::locale::classic()))
            return static_cast<int>(i) + 1;
    return 1;
}

// Works on this object's real counters and on the store. Begun while not running, it adds 2 views
// to the wall mode and 3 to the detail mode, content changes of 1 for method 8 and 2 for method 1,
// and two mode transitions.
void Stats::selfTest()
{
    recordLaunch(2);
    setMode(ModeWall);
    countWallView(1, 1, 6);
    countWallView(1, 2, 6);
    countSelectedWallView(1, 1, 6);
    setModeTransitionMethod(1);
    setMode(ModeDetail);
    for (int i = 0; i < 3; ++i) {
        setContentChangeMethod(i == 0 ? 8 : 1);
        startSlideView(1, 1, 6);
        recordSlideLoaded();
    }
    setModeTransitionMethod(2);
    setMode(ModeWall);
    recordSearch(4, L"self test");
    for (int i = 0; i < 7; ++i)
        countAdThumbClick();
    countShareFeedbackClick();
    countEnableClick();
    countEnableClick();
    for (int i = 0; i < 3; ++i)
        countShareTesvaraClick();
    recordExit(2);
    saveCounters();
}

// The readings share the bounds check of valueAt and cubeValue; a bad index in the average cubes
// gives an average with count 0.
uint32_t Stats::searchesByType(int type) const { return valueAt(searchesByType_, type); }
uint32_t Stats::exitsByMethod(int method) const { return valueAt(exitsByMethod_, method); }
uint32_t Stats::viewsByMode(int mode) const { return valueAt(viewsByMode_, mode); }
uint32_t Stats::launchesByMethod(int method) const { return valueAt(launchesByMethod_, method); }
double Stats::timeByMode(int mode) const { return valueAt(timesByMode_, mode); }
uint32_t Stats::modeTransitionsByMethod(int method) const { return valueAt(modeTransitionsByMethod_, method); }
uint32_t Stats::contentChangesByMethod(int method) const { return valueAt(contentChangesByMethod_, method); }
uint32_t Stats::wallActionsByMethod(int action) const { return valueAt(wallActionsByMethod_, action); }
uint32_t Stats::slideViews(int r, int t, int s) const { return cubeValue(slideViews_, r, t, s); }
RunningAverage Stats::averageSlideTime(int r, int t, int s) const { return cubeValue(averageSlideTime_, r, t, s); }
RunningAverage Stats::averageLoadTime(int r, int t, int s) const { return cubeValue(averageLoadTime_, r, t, s); }
uint32_t Stats::failedLoads(int r, int t, int s) const { return cubeValue(failedLoads_, r, t, s); }
uint32_t Stats::selectedWallViews(int r, int t, int s) const { return cubeValue(selectedWallViews_, r, t, s); }
uint32_t Stats::wallViews(int r, int t, int s) const { return cubeValue(wallViews_, r, t, s); }

void Stats::setGLExtensionsForTesting(const std::string& extensions)
{
    // The lambda keeps its own copy of the string, so the caller's may go away.
    glExtensionsSource_ = [extensions] { return extensions; };
}

} // namespace tesvara
