// Libraries loaded from System32 only.
#include "platform/win32/SystemLibraries.h"

namespace tk::win32 {

void LoadLibrariesFromSystem32Only() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

FARPROC SystemProcAddress(const wchar_t* library, const char* function) {
    // Whatever the default directories are, this load looks in System32 alone.
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module != nullptr ? GetProcAddress(module, function) : nullptr;
}

} // namespace tk::win32
