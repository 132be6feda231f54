// A program that imports WinInet the ordinary way, through its import table: the control that
// shows a planted wininet.dll beside a program does get loaded when nothing prevents it.
#include <windows.h>

#include <wininet.h>

int main() {
    DWORD flags = 0;
    return InternetGetConnectedState(&flags, 0) ? 0 : 1;
}
