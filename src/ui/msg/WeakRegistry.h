#pragma once

#include "core/msg/dsobject/TQInt.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <map>

namespace tesvara {

// The process-wide index of the live caches of type T by key: it holds no
// cache alive, and each cache removes its own entry when it goes. Program's
// thread only.
template <class T>
class WeakRegistry {
public:
    typedef std::map<TQInt64, boost::weak_ptr<T>> Entries;

    static Entries& entries()
    {
        static Entries* held = new Entries;
        return *held;
    }
    // Null when no live cache has the key.
    static boost::shared_ptr<T> find(const TQInt64& key)
    {
        const typename Entries::iterator found = entries().find(key);
        return found == entries().end() ? boost::shared_ptr<T>() : found->second.lock();
    }
};

} // namespace tesvara
