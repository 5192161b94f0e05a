#pragma once

// Single-threaded signals and slots: sigslot::signal1, signal2, signal3 and the
// receiver base has_slots<>, backed by Boost.Signals2 without locking.
//
// A receiver connects one of its member functions to a signal; destroying the
// receiver disconnects it from every signal, also while one of them is being
// emitted (a slot disconnected during an emission is not called by it). A
// slot connected during an emission is first called by the next one. The
// signal may be destroyed in one of its own slots; its remaining slots are
// then skipped.

#include <boost/make_shared.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace tesvara {
namespace sigslot {

// The only threading policy: every signal and receiver lives on one thread.
class single_threaded {
public:
    virtual ~single_threaded() {}
    virtual void lock() {}
    virtual void unlock() {}
};

// What the signals need of a receiver, whatever its policy.
class has_slots_base {
public:
    has_slots_base() {}
    // A copy starts with no connections of its own.
    has_slots_base(const has_slots_base&) {}
    has_slots_base& operator=(const has_slots_base&) { return *this; }
    ~has_slots_base() { disconnect_all(); }

    // Disconnects this receiver from every signal.
    void disconnect_all()
    {
        std::vector<Entry> entries;
        entries.swap(connections_);
        for (Entry& entry : entries)
            entry.second.disconnect();
    }

    // Called by the signals.
    void signal_connect(const void* signal, const boost::signals2::connection& connection)
    {
        // Entries of signals that have gone or disconnected us are dropped
        // here, so a long-lived receiver does not accumulate them.
        connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                          [](const Entry& entry) {
                                              return !entry.second.connected();
                                          }),
                           connections_.end());
        connections_.push_back(Entry(signal, connection));
    }

    void signal_disconnect(const void* signal)
    {
        std::vector<Entry> kept;
        std::vector<Entry> dropped;
        for (Entry& entry : connections_)
            (entry.first == signal ? dropped : kept).push_back(entry);
        connections_.swap(kept);
        for (Entry& entry : dropped)
            entry.second.disconnect();
    }

private:
    typedef std::pair<const void*, boost::signals2::connection> Entry;
    std::vector<Entry> connections_;
};

template <class mt_policy = single_threaded>
class has_slots : public has_slots_base, public mt_policy {
public:
    has_slots() {}
    has_slots(const has_slots& other) : has_slots_base(other), mt_policy(other) {}
    has_slots& operator=(const has_slots&) { return *this; }
};

namespace detail {

template <class Signature>
class signal_base : boost::noncopyable {
public:
    signal_base() : impl_(boost::make_shared<impl_type>()) {}
    ~signal_base() { impl_->disconnect_all_slots(); }

    // Disconnects every slot of `receiver` from this signal.
    void disconnect(has_slots_base* receiver) { receiver->signal_disconnect(this); }
    void disconnect_all() { impl_->disconnect_all_slots(); }

protected:
    typedef typename boost::signals2::signal_type<
        Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type
        impl_type;

    template <class Function>
    void connect_slot(has_slots_base* receiver, const Function& function)
    {
        receiver->signal_connect(this, impl_->connect(function));
    }

    // The slots may destroy this signal: the connection list stays alive
    // until the emission ends.
    template <class... Args>
    void emit_slots(Args&&... args)
    {
        const boost::shared_ptr<impl_type> keep = impl_;
        (*keep)(std::forward<Args>(args)...);
    }

private:
    boost::shared_ptr<impl_type> impl_;
};

} // namespace detail

template <class arg1_type, class mt_policy = single_threaded>
class signal1 : public detail::signal_base<void(arg1_type)> {
public:
    template <class desttype>
    void connect(desttype* receiver, void (desttype::*method)(arg1_type))
    {
        this->connect_slot(receiver, [receiver, method](arg1_type a1) {
            (receiver->*method)(static_cast<arg1_type>(a1));
        });
    }

    void emit(arg1_type a1) { this->emit_slots(static_cast<arg1_type>(a1)); }
    void operator()(arg1_type a1) { emit(static_cast<arg1_type>(a1)); }
};

template <class arg1_type, class arg2_type, class mt_policy = single_threaded>
class signal2 : public detail::signal_base<void(arg1_type, arg2_type)> {
public:
    template <class desttype>
    void connect(desttype* receiver, void (desttype::*method)(arg1_type, arg2_type))
    {
        this->connect_slot(receiver, [receiver, method](arg1_type a1, arg2_type a2) {
            (receiver->*method)(static_cast<arg1_type>(a1), static_cast<arg2_type>(a2));
        });
    }

    void emit(arg1_type a1, arg2_type a2)
    {
        this->emit_slots(static_cast<arg1_type>(a1), static_cast<arg2_type>(a2));
    }
    void operator()(arg1_type a1, arg2_type a2)
    {
        emit(static_cast<arg1_type>(a1), static_cast<arg2_type>(a2));
    }
};

template <class arg1_type, class arg2_type, class arg3_type, class mt_policy = single_threaded>
class signal3 : public detail::signal_base<void(arg1_type, arg2_type, arg3_type)> {
public:
    template <class desttype>
    void connect(desttype* receiver, void (desttype::*method)(arg1_type, arg2_type, arg3_type))
    {
        this->connect_slot(receiver,
                           [receiver, method](arg1_type a1, arg2_type a2, arg3_type a3) {
                               (receiver->*method)(static_cast<arg1_type>(a1),
                                                   static_cast<arg2_type>(a2),
                                                   static_cast<arg3_type>(a3));
                           });
    }

    void emit(arg1_type a1, arg2_type a2, arg3_type a3)
    {
        this->emit_slots(static_cast<arg1_type>(a1), static_cast<arg2_type>(a2),
                         static_cast<arg3_type>(a3));
    }
    void operator()(arg1_type a1, arg2_type a2, arg3_type a3)
    {
        emit(static_cast<arg1_type>(a1), static_cast<arg2_type>(a2),
             static_cast<arg3_type>(a3));
    }
};

} // namespace sigslot
} // namespace tesvara
