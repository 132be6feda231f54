// Between the portable end of the message loop and the backend that owns the loop.
#pragma once

namespace tk {

// Defined by each backend's loop: frees the loop and everything it holds (GUI thread, once no
// component uses it). The next use makes a new one.
void FreeMessageLoop();

// A backend's one loop: made on first use, on the GUI thread; freed by FreeMessageLoop.
template <class Loop> struct TheOneLoop {
    static Loop*& Slot() {
        static Loop* loop = nullptr;
        return loop;
    }
    static Loop& Get() {
        Loop*& loop = Slot();
        if (loop == nullptr)
            loop = new Loop;
        return *loop;
    }
    static void Free() {
        Loop*& loop = Slot();
        delete loop;
        loop = nullptr;
    }
};

} // namespace tk
