// Libraries loaded from System32 only. A DLL that is not one of Windows' KnownDLLs would
// otherwise be looked for first in the program's folder, where another user may have put one
// for an elevated run to load.
#pragma once

#include <windows.h>

namespace tk::win32 {

// Limits every later library load of the process to System32. Called first thing at start-up.
void LoadLibrariesFromSystem32Only();

// A function of a System32 library, e.g. SystemFunction<BOOL(WINAPI*)(DWORD)>(L"wininet.dll",
// "InternetAutodialHangup"); nullptr when the library or the function is missing. The library
// stays loaded for the life of the process.
FARPROC SystemProcAddress(const wchar_t* library, const char* function);

template <typename Function> Function SystemFunction(const wchar_t* library, const char* function) {
    // Through the generic function pointer type, which may be cast to any other.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(SystemProcAddress(library, function)));
}

} // namespace tk::win32
