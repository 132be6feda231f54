// The start-up guard of the fake backend: tests never start with raised privileges.
#include "platform/Startup.h"

namespace tk {

const char* RaisedPrivilegeRefusal() {
    return nullptr;
}

} // namespace tk
