// NIST's Daytime line read from any bytes: a reply read as NIST's has fields in their ranges
// and an msADV of 0 to 999.999 ms; written back in NIST's own layout it reads the same; and
// when its MJD names its date, the second it names lies on that day (or, for 23:59:60, is the
// next midnight).
#include "support/Check.h"
#include "sync/NistLine.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using namespace std::chrono;

std::string Canonical(const TNistLine& l) {
    char text[160];
    const auto advance = l.Advance.count();
    std::snprintf(text, sizeof text,
                  "\n%05ld %02d-%02d-%02d %02d:%02d:%02d 00 0 %d %ld.%03ld UTC(NIST) *\n", l.Mjd,
                  l.Year, l.Month, l.Day, l.Hour, l.Minute, l.Second, l.Health,
                  static_cast<long>(advance / 1000), static_cast<long>(advance % 1000));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const auto line = ReadNistLine(reply);
    if (!line)
        return 0;
    FUZZ_CHECK(line->Mjd >= 0 && line->Mjd <= 999999);
    FUZZ_CHECK(line->Year >= 0 && line->Year <= 99 && line->Month >= 0 && line->Month <= 99 &&
               line->Day >= 0 && line->Day <= 99);
    FUZZ_CHECK(line->Hour <= 23 && line->Minute <= 59 && line->Second <= 60);
    FUZZ_CHECK(line->Second < 60 || (line->Hour == 23 && line->Minute == 59));
    FUZZ_CHECK(line->Health >= 0 && line->Health <= 9);
    FUZZ_CHECK(line->Advance >= microseconds{0} && line->Advance < seconds{1});

    const auto again = ReadNistLine(Canonical(*line));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Mjd == line->Mjd && again->Year == line->Year &&
               again->Month == line->Month && again->Day == line->Day &&
               again->Hour == line->Hour && again->Minute == line->Minute &&
               again->Second == line->Second && again->Health == line->Health &&
               again->Advance == line->Advance);

    if (const auto day = AgreedDay(*line)) {
        const year_month_day ymd{*day};
        FUZZ_CHECK(static_cast<int>(ymd.year()) % 100 == line->Year &&
                   static_cast<int>(static_cast<unsigned>(ymd.month())) == line->Month &&
                   static_cast<int>(static_cast<unsigned>(ymd.day())) == line->Day);
        const sys_seconds named = NamedSecond(*line, *day);
        FUZZ_CHECK(line->Second == 60 ? named == *day + days{1} : floor<days>(named) == *day);
    }
    return 0;
}
