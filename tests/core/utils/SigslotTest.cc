// test-labels: render-scene
#include "core/utils/sigslot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Tests signals and slots by what ends up in a log. Receivers append their name and arguments when
// a slot runs, and comparing the whole log shows which slots ran, how often and in what order. The
// simpler tests connect, emit and disconnect from either side. The harder ones destroy a receiver
// or the signal, or add a connection, while an emission is still running, and do so from inside a
// slot.
typedef std::vector<std::string> Log;

// Keeps only a reference to the log, so the log must outlive it; the tests declare the log first
// for that reason.
class Receiver : public sigslot::has_slots<> {
public:
    Receiver(Log& log, std::string name) : log_(log), name_(std::move(name)) {}

    void onValue(int value) { log_.push_back(name_ + ":" + std::to_string(value)); }
    void onPair(const std::string& text, int value)
    {
        log_.push_back(name_ + ":" + text + std::to_string(value));
    }
    // Logs the sum, so 1, 2, 3 appears as "6".
    void onTriple(int a, int b, int c)
    {
        log_.push_back(name_ + ":" + std::to_string(a + b + c));
    }

    // For receivers made with new only. The log entry comes first because no member may be used
    // after the delete.
    void onDeleteSelf(int)
    {
        log_.push_back(name_ + " deleted");
        delete this;
    }

    // Runs `action` inside the slot, then logs.
    std::function<void()> action;
    // The action must not destroy this receiver, since its members are still used afterwards.
    // Destroying the signal or another receiver is fine.
    void onAct(int value)
    {
        if (action)
            action();
        onValue(value);
    }

private:
    Log& log_;
    std::string name_;
};

TEST(Sigslot, SlotsRunInConnectionOrderWithTheirArguments)
{
    Log log;
    Receiver a(log, "a"), b(log, "b");
    sigslot::signal1<int> one;
    sigslot::signal2<const std::string&, int> two;
    sigslot::signal3<int, int, int> three;
    // b is connected before a although it was constructed after it, so the expected order can only
    // come from the connections.
    one.connect(&b, &Receiver::onValue);
    one.connect(&a, &Receiver::onValue);
    two.connect(&a, &Receiver::onPair);
    three.connect(&b, &Receiver::onTriple);
    one(1);
    two.emit("x", 2);
    three(1, 2, 3);
    EXPECT_EQ(log, (Log{"b:1", "a:1", "a:x2", "b:6"}));
}

TEST(Sigslot, DestroyedReceiverIsDisconnected)
{
    Log log;
    sigslot::signal1<int> signal;
    {
        // Goes out of scope while still connected; the next emission must not reach it.
        Receiver gone(log, "gone");
        signal.connect(&gone, &Receiver::onValue);
        signal(1);
    }
    Receiver stays(log, "stays");
    signal.connect(&stays, &Receiver::onValue);
    signal(2);
    EXPECT_EQ(log, (Log{"gone:1", "stays:2"}));
}

TEST(Sigslot, ReceiverDestroyedDuringEmissionIsNotCalled)
{
    Log log;
    sigslot::signal1<int> signal;
    Receiver killer(log, "killer");
    auto victim = std::make_unique<Receiver>(log, "victim");
    // The killer is connected first, so the victim is already gone when its turn comes in the same
    // emission.
    signal.connect(&killer, &Receiver::onAct);
    signal.connect(victim.get(), &Receiver::onValue);
    killer.action = [&] { victim.reset(); };
    signal(1);
    EXPECT_EQ(log, (Log{"killer:1"}));
    killer.action = nullptr;
    signal(2);
    EXPECT_EQ(log, (Log{"killer:1", "killer:2"}));
}

TEST(Sigslot, ReceiverMayDestroyItselfInItsSlot)
{
    Log log;
    sigslot::signal1<int> signal;
    // Allocated with new because its slot deletes it; a local or an owning pointer would destroy
    // it a second time.
    Receiver* self = new Receiver(log, "self");
    Receiver after(log, "after");
    signal.connect(self, &Receiver::onDeleteSelf);
    // A second connection of the same receiver. It must be dropped when the first slot deletes the
    // object, or the running emission would call into freed memory.
    signal.connect(self, &Receiver::onValue);
    signal.connect(&after, &Receiver::onValue);
    signal(7);
    signal(8);
    EXPECT_EQ(log, (Log{"self deleted", "after:7", "after:8"}));
}

TEST(Sigslot, SignalDestroyedDuringItsEmissionSkipsTheRest)
{
    Log log;
    auto signal = std::make_unique<sigslot::signal1<int>>();
    Receiver first(log, "first"), second(log, "second");
    signal->connect(&first, &Receiver::onAct);
    signal->connect(&second, &Receiver::onValue);
    // The signal disappears while its own call is still running, so the emission may not touch the
    // signal afterwards. The slot itself still finishes, which gives "first:3", but the second
    // receiver is skipped.
    first.action = [&] { signal.reset(); };
    (*signal)(3);
    EXPECT_EQ(log, (Log{"first:3"}));
}

TEST(Sigslot, DisconnectingOneReceiverOrAll)
{
    Log log;
    Receiver a(log, "a"), b(log, "b");
    sigslot::signal1<int> one, other;
    one.connect(&a, &Receiver::onValue);
    one.connect(&a, &Receiver::onValue); // connected twice: called twice
    one.connect(&b, &Receiver::onValue);
    other.connect(&a, &Receiver::onValue);
    one(1);
    // Removes both of a's connections to this signal; the one to the other signal stays and gives
    // "a:3".
    one.disconnect(&a);
    one(2);
    other(3);
    one.disconnect_all();
    one(4);
    // Called from the receiver's side this time. It must leave b able to connect again, as "b:5"
    // shows.
    b.disconnect_all();
    one.connect(&b, &Receiver::onValue);
    one(5);
    EXPECT_EQ(log, (Log{"a:1", "a:1", "b:1", "b:2", "a:3", "b:5"}));
}

TEST(Sigslot, SlotConnectedDuringEmissionRunsFromTheNext)
{
    Log log;
    sigslot::signal1<int> signal;
    Receiver a(log, "a"), late(log, "late");
    signal.connect(&a, &Receiver::onAct);
    // The connection is added while the first emission is going through the slots, and must wait
    // for the second. Clearing the action keeps it from being added twice.
    a.action = [&] {
        signal.connect(&late, &Receiver::onValue);
        a.action = nullptr;
    };
    signal(1);
    signal(2);
    EXPECT_EQ(log, (Log{"a:1", "a:2", "late:2"}));
}

TEST(Sigslot, ReceiverOutlivingItsSignalIsSafe)
{
    Log log;
    Receiver a(log, "a");
    {
        // Here the signal goes first. The receiver must not reach back to it later, not even in
        // its own destructor.
        sigslot::signal1<int> shortLived;
        shortLived.connect(&a, &Receiver::onValue);
        shortLived(1);
    }
    // Entries of gone signals are dropped as new connections are made.
    for (int i = 0; i < 100; ++i) {
        sigslot::signal1<int> another;
        another.connect(&a, &Receiver::onValue);
    }
    sigslot::signal1<int> last;
    last.connect(&a, &Receiver::onValue);
    last(2);
    EXPECT_EQ(log, (Log{"a:1", "a:2"}));
}

TEST(Sigslot, CopiedReceiverStartsUnconnected)
{
    Log log;
    sigslot::signal1<int> signal;
    Receiver original(log, "x");
    signal.connect(&original, &Receiver::onValue);
    {
        // The copy has the same name, so if it were connected "x:1" would appear twice. Its
        // destruction at the end of the block must leave the original's connection in place, which
        // "x:2" proves.
        Receiver copy(original);
        signal(1);
    }
    signal(2);
    EXPECT_EQ(log, (Log{"x:1", "x:2"})) << "the copy neither receives nor disconnects the original";
}

} // namespace
