// Between the portable end of the message loop and the backend that owns it.
#pragma once

namespace tk {

// Defined by each backend's loop: frees the loop and everything it holds (GUI thread, once no
// component uses it). The next use makes a new one.
void FreeMessageLoop();

} // namespace tk
