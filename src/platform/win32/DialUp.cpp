// The system's dial-up services over WinInet, loaded from System32 when first needed: it is
// not one of Windows' KnownDLLs, so an import would let the program's folder supply it.
#include "platform/DialUp.h" // before <wininet.h>, whose macros share the header's names

#include "platform/win32/SystemLibraries.h"

#include <windows.h>

#include <wininet.h>

namespace tk {

namespace {
// Without WinInet there is no connection to test, dial or hang up: every call fails.
template <typename Function> Function WinInet(const char* name) {
    return win32::SystemFunction<Function>(L"wininet.dll", name);
}
} // namespace

bool InternetGetConnectedState(std::uint32_t& flags, std::uint32_t reserved) {
    static const auto call =
        WinInet<decltype(&::InternetGetConnectedState)>("InternetGetConnectedState");
    DWORD description = 0;
    const BOOL connected = call != nullptr && call(&description, reserved);
    flags = description;
    return connected != FALSE;
}

bool InternetAutodial(std::uint32_t flags, std::uintptr_t parentWindow) {
    static const auto call = WinInet<decltype(&::InternetAutodial)>("InternetAutodial");
    return call != nullptr && call(flags, reinterpret_cast<HWND>(parentWindow)) != FALSE;
}

bool InternetCanHangUp() {
    return true;
}

bool InternetAutodialHangup(std::uint32_t reserved) {
    static const auto call = WinInet<decltype(&::InternetAutodialHangup)>("InternetAutodialHangup");
    return call != nullptr && call(reserved) != FALSE;
}

} // namespace tk
