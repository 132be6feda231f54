// The settings reader of the Linux program and of the test backend: the portable reader, which
// gives what Windows gives, reading the file once.
#include "platform/IniFiles.h"

namespace tk {

std::unique_ptr<TProfileReader> OpenProfile(const std::string& fileName) {
    return std::make_unique<PortableProfile>(fileName);
}

} // namespace tk
