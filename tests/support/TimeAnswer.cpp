// TimeAnswer: the bytes a Time protocol server sends for a date and time.
#include "support/TimeAnswer.h"
#include "netclients/TimeAnswer.h"

#include <chrono>

std::string TimeAnswer(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second) {
    using namespace std::chrono;
    const auto date =
        sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    // The calendar date gives whole days since 1970 and the time of day is added in seconds. The
    // 1900 offset then moves the count onto the Time protocol's epoch; for 1970-01-01 00:00:00
    // that gives 2208988800.
    const auto unixSeconds = duration_cast<seconds>(date.time_since_epoch()).count() + hour * 3600 +
                             minute * 60 + second;
    const auto count = static_cast<std::uint32_t>(unixSeconds + netclients::SecondsFrom1900To1970);
    // The most significant byte comes first. 2208988800 is 0x83AA7E80, so it is sent as 83 AA 7E
    // 80.
    return {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
            static_cast<char>(count >> 8), static_cast<char>(count)};
}
