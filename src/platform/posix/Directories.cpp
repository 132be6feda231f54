// Folder creation over POSIX: the user's own folders for the program's files, made on first use.
#include "platform/SysUtils.h"

#include <sys/stat.h>

#include <cerrno>

namespace tk {

bool ForceDirectories(const std::string& dir) {
    if (dir.empty())
        return false;
    // Every folder on the way, top first; mkdir never follows a link at the name it makes, and
    // 0700 as the XDG base directory rules ask for folders they make.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string folder = dir.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status;
    return ::stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace tk
