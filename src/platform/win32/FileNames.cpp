// File names on Windows: a directory ends at "\" or at the drive's ":". The settings and the
// log are always beside the program (portable/BesideProgram.cpp).
#include "platform/SysUtils.h"

namespace tk {

const char* const PathDelimiters = "\\:";

} // namespace tk
