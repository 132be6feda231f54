// The Winsock headers, as the shared socket code (bsd/) includes them on Windows.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
