// An object built on first use and never destroyed: kept in static storage (no heap, so nothing
// is reported as lost when the library unloads), and never torn down while a thread that the
// process or an SDK caller left running might still reach it.
#pragma once

#include <new>

namespace ventrel {

template <class T>
T& processLifetime() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T();
    return *object;
}

}  // namespace ventrel
