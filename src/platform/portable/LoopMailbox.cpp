// The loop's mailbox for late threads, and the end of the loop: the same for every backend.
#include "platform/MessageLoop.h"
#include "platform/portable/LoopEnd.h"

namespace tk {

namespace {

// The mailbox of the current loop; GUI thread only.
std::shared_ptr<TLoopMailbox>& CurrentMailbox() {
    static std::shared_ptr<TLoopMailbox> current;
    return current;
}

} // namespace

void TLoopMailbox::Post(std::function<void()> work) {
    // Held while posting: the loop cannot end half-way through.
    std::lock_guard lock(mutex_);
    if (open_)
        PostToLoop(std::move(work));
}

void TLoopMailbox::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

std::shared_ptr<TLoopMailbox> LoopMailbox() {
    auto& current = CurrentMailbox();
    if (!current)
        current = std::make_shared<TLoopMailbox>();
    return current;
}

bool LoopMailboxInUse() {
    const auto& current = CurrentMailbox();
    return current && current.use_count() > 1;
}

void EndMessageLoop() {
    auto& current = CurrentMailbox();
    if (current) {
        current->Close();
        current.reset();
    }
    FreeMessageLoop();
}

} // namespace tk
