#pragma once

#include "core/msg/poll/RevisionStore.h"
#include "core/utils/sigslot.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tesvara {

class AsyncTimer;

// Decides when the client asks the messaging service for changes: it keeps
// the last revision listed of each kind ("Contacts", "Messages"), lists a
// kind when the service reports a newer one, and runs a repeating timer
// whose interval follows what the user is doing (the activity state) and
// what the service asks for. Program's thread, driven by the login state.
//
// The configuration's domain "PollManager" gives the intervals in seconds of
// the activity states "TesvaraInactive" (3600), "TesvaraActive" (1800) and
// "ChatActive" (2), the starting "State", and the "Style" of each tick:
// "None" sends nothing, "Light" (the default) one Object/Poll, "Heavy" the
// first poll again.
class PollManager : public sigslot::has_slots<> {
public:
    typedef std::map<std::wstring, RevisionStore> Revisions;
    enum Style { StyleNone = 0, StyleLight = 1, StyleHeavy = 2 };

    static const wchar_t* const kTesvaraInactive; // "TesvaraInactive"
    static const wchar_t* const kTesvaraActive;   // "TesvaraActive"
    static const wchar_t* const kChatActive;      // "ChatActive"

    // The service's Interval is kept within these bounds.
    static constexpr double kShortestServiceInterval = 2;
    static constexpr double kLongestServiceInterval = 24 * 3600;

    static PollManager* getInstance();

    // Switches the activity state and restarts the timer with its interval;
    // ignored while logged out. An unknown state keeps the current one.
    void setActivityState(const std::wstring& state);
    // The timer's job: re-arms at an hour and sends the style's request.
    void onTick();
    void pollByStyle();
    // The first poll after login: loads the object cache when it is on and
    // not loaded yet, else lists the contacts.
    void poll();
    // Sends kind/List unless one is under way (memOnly: always, untracked).
    void list(const std::wstring& kind, bool memOnly);
    // An Object/Poll reply: lists what changed, re-arms with the interval it
    // asks for (0: the activity state's own).
    void handlePoll(const std::vector<RevisionStore>& revisions, double interval);
    // A reply's Revision for its kind.
    void handleRevision(const RevisionStore& revision);
    // A List that ended without a Revision (failed, lost, or none in the
    // reply): its kind may be listed again.
    void handleListEnded(const std::wstring& kind);
    void onLoginState(const std::wstring& state);
    // Forgets everything learned since login and stops the timer.
    virtual void reset();

    // At login: the first poll unless it ran since the last reset, then the
    // timer.
    void startAfterLogin();
    // Follows loginStateChanged; connected once however often it is asked.
    void attachToLogin();
    // Stops the timer and no longer follows the login state.
    void detachFromLogin();

    // 0 for a kind never listed.
    uint64_t knownRevision(const std::wstring& kind) const;
    // Of the current activity state when state is empty; 0 when unknown.
    double intervalFor(const std::wstring& state) const;
    // 0 restarts with the activity state's interval; the first tick comes one
    // interval later.
    void restartTimer(double seconds);
    // The stored revisions; true when there are any.
    bool loadRevisions();
    void readPollStyle();
    static int pollStyle();

    const Revisions& revisions() const { return revisions_; }
    const std::wstring& activityState() const { return activityState_; }
    bool isTimerRunning() const;
    // The timer's interval; 0 without a timer.
    double timerInterval() const;
    bool isAttachedToLogin() const { return attached_; }

    // Back at construction, with the configuration read again.
    void reconfigureForTesting();

protected:
    PollManager();
    ~PollManager() override;

private:
    void configure();

    Revisions revisions_;
    std::wstring activityState_;
    bool firstPollDone_ = false;
    std::map<std::wstring, double> intervals_;
    boost::shared_ptr<AsyncTimer> timer_;
    bool attached_ = false;
};

} // namespace tesvara
