// How every backend's loop runs a callback (timer, socket notification, posted work): as from a
// window procedure, where a failure cannot go further than the dispatch.
#pragma once

namespace tk {

template <class F> void RunGuarded(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

} // namespace tk
