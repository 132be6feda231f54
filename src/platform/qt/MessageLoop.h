// The qt backend's message loop, as the rest of the backend sees it (the toolkit's services are
// in platform/MessageLoop.h).
#pragma once

namespace tk::qt {

// Makes the loop's object, once, with the application.
void StartLoop();
// Notifiers of unwatched sockets are kept until no socket callback is running, then freed here.
void FreeRetiredNotifiers();

} // namespace tk::qt
