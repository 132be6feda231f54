// File names on Windows: a directory ends at "\" or at the drive's ":". The settings and the
// log are always beside the program.
#include "platform/SysUtils.h"
#include "platform/win32/Gui.h"

#include <windows.h>

namespace tk {

const char* const PathDelimiters = "\\:";

std::string SettingsFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.ini";
}

std::string LogFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.log";
}

bool ForceDirectories(const std::string& dir) {
    std::string folder = dir;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    if (folder.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(gui::Widen(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string parent = ExtractFilePath(folder);
    // A drive ("C:") or the top of a share ends the climb.
    if (!parent.empty() && parent != folder && parent.back() != ':' && !ForceDirectories(parent))
        return false;
    return ::CreateDirectoryW(gui::Widen(folder).c_str(), nullptr) != FALSE ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
}

} // namespace tk
