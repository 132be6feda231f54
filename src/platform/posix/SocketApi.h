// The BSD socket headers, as the shared socket code (bsd/) includes them on POSIX systems.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
