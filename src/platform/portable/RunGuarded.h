// How every backend's loop runs a callback (timer, socket notification, posted work): as from a
// window procedure, where a failure cannot go further than the dispatch. It is not lost: it
// leaves a diagnostics line.
#pragma once

#include "platform/Trace.h"

#include <exception>

namespace tk {

template <class F> void RunGuarded(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        TraceException("boucle de messages", std::current_exception());
    }
}

} // namespace tk
