// TimeAnswer: the Time protocol's answer a server would send for a UTC date and time, for
// tests that serve it (LoopbackServer).
#pragma once

#include <string>

// The four bytes: seconds since 1 January 1900, big-endian.
std::string TimeAnswer(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second);
