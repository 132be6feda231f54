// File names in the test backend, which runs on POSIX systems: a directory ends at "/". The
// settings and the log are beside the program (portable/BesideProgram.cpp); the Linux program's
// user folders are the qt backend's, tested there.
#include "platform/SysUtils.h"

namespace tk {

const char* const PathDelimiters = "/";

} // namespace tk
