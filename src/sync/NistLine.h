// NIST's Daytime line, "JJJJJ YR-MO-DA HH:MM:SS TT L H msADV UTC(NIST) OTM": a second reading
// of the server's clock, with the server's own word on its health.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

struct TNistLine {
    long Mjd = 0; // the Modified Julian Day: days since 1858-11-17
    int Year = 0; // the last two digits only
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0; // 60 in a leap second
    int Health = 0; // 0 healthy; 1 up to 5 s wrong; 2 more; 3 and above failing
    // How far ahead the line was named, to make up for the network (msADV): only
    // 0 <= msADV < 1000 ms counts; any other value, or none, is 0.
    std::chrono::microseconds Advance{0};
};

// The line, when `reply` has exactly that shape (blanks and line ends around it allowed; msADV
// may be missing; OTM "*" or "#"). Any other reply is not NIST's: nullopt.
std::optional<TNistLine> ReadNistLine(std::string_view reply);

// The day the MJD names, when YR-MO-DA names the same day; otherwise nullopt.
std::optional<std::chrono::sys_days> AgreedDay(const TNistLine& line);

// The second the line names, on `day`: 23:59:60 is the leap second, which a count of UTC
// seconds without leap seconds, as the Time protocol's is, gives as the next midnight.
std::chrono::sys_seconds NamedSecond(const TNistLine& line, std::chrono::sys_days day);
