// A stand-in wininet.dll as another user could plant it beside a program: loaded, it leaves
// the file "planted-dll-loaded" beside itself. Its functions only say no.
#include <windows.h>

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        DWORD folder = length;
        while (folder > 0 && path[folder - 1] != L'\\' && path[folder - 1] != L'/')
            --folder;
        const wchar_t marker[] = L"planted-dll-loaded";
        if (folder + sizeof marker / sizeof marker[0] <= MAX_PATH) {
            for (DWORD i = 0; i < sizeof marker / sizeof marker[0]; ++i)
                path[folder + i] = marker[i];
            const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        }
    }
    return TRUE;
}

__declspec(dllexport) BOOL WINAPI InternetGetConnectedState(DWORD* flags, DWORD) {
    *flags = 0;
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI InternetAutodial(DWORD, HWND) {
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI InternetAutodialHangup(DWORD) {
    return FALSE;
}
}
