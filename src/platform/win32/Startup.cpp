// The start-up guard on Windows: an elevated process gets its rights from its user's token,
// not from the program file, so there is nothing to refuse.
#include "platform/Startup.h"

namespace tk {

const char* RaisedPrivilegeRefusal() {
    return nullptr;
}

} // namespace tk
