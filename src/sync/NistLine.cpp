// Reading NIST's Daytime line.
#include "sync/NistLine.h"

#include <cstddef>
#include <cstdint>

using namespace std::chrono;

namespace {

// Modified Julian Day 0 falls on this day, so AgreedDay adds the line's MJD to it.
constexpr sys_days MjdEpoch = 1858y / November / 17;
constexpr std::string_view NistMark = "UTC(NIST)";
// This is the largest msADV kept, just under 1000 ms, in microseconds.
constexpr std::int64_t LargestAdvanceMicroseconds = 999'999;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the line left to right; each step takes one field and fails on anything else.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // At least one blank (spaces only: the line is one line).
    bool Spaces() {
        // Only spaces count here, because ReadNistLine has already trimmed the tabs and line ends
        // around the line.
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        return at_ > start;
    }
    // Exactly `count` digits, or between `count` and `most`.
    bool Digits(std::size_t count, std::int64_t& value, std::size_t most = 0) {
        // A zero `most` (or any below `count`) asks for exactly `count` digits. Because a digit
        // right after the run fails the call, "6012345" read as Digits(5, v, 6) fails instead of
        // splitting.
        if (most < count)
            most = count;
        value = 0;
        std::size_t n = 0;
        while (n < most && at_ < text_.size() && IsDigit(text_[at_])) {
            value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++n;
        }
        return n >= count && (at_ == text_.size() || !IsDigit(text_[at_]));
    }
    bool Two(int& value) {
        std::int64_t v = 0;
        if (!Digits(2, v))
            return false;
        value = static_cast<int>(v);
        return true;
    }
    bool Char(char c) {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    bool Word(std::string_view word) {
        // substr stops at the text's end, so a shorter tail simply compares unequal and the cursor
        // does not move.
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    bool PeekDigit() const { return at_ < text_.size() && IsDigit(text_[at_]); }
    bool AtEnd() const { return at_ == text_.size(); }

    // msADV: digits, then "." and digits optionally; microseconds, rounded down.
    bool Milliseconds(std::int64_t& micro) {
        std::int64_t whole = 0;
        if (!Digits(1, whole, 9))
            return false;
        // Whole milliseconds become microseconds. The digits after the point weigh 100, 10, 1 and
        // then 0, so "50.1239" gives 50123 µs.
        micro = whole * 1000;
        if (!Char('.'))
            return true;
        std::int64_t scale = 100;
        std::size_t n = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) {
            micro += (text_[at_] - '0') * scale;
            scale /= 10;
            ++at_;
            ++n;
        }
        // A point must be followed by at least one digit.
        return n > 0;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<TNistLine> ReadNistLine(std::string_view reply) {
    while (!reply.empty() && IsBlank(reply.front()))
        reply.remove_prefix(1);
    while (!reply.empty() && IsBlank(reply.back()))
        reply.remove_suffix(1);

    TNistLine line;
    Cursor c(reply);
    std::int64_t mjd = 0, tt = 0, leap = 0, health = 0;
    // The MJD takes five or six digits.
    if (!c.Digits(5, mjd, 6) || !c.Spaces())
        return std::nullopt;
    if (!c.Two(line.Year) || !c.Char('-') || !c.Two(line.Month) || !c.Char('-') ||
        !c.Two(line.Day) || !c.Spaces())
        return std::nullopt;
    if (!c.Two(line.Hour) || !c.Char(':') || !c.Two(line.Minute) || !c.Char(':') ||
        !c.Two(line.Second) || !c.Spaces())
        return std::nullopt;
    // TT and L must have the right shape but are not kept; H becomes Health.
    if (!c.Digits(2, tt) || !c.Spaces() || !c.Digits(1, leap) || !c.Spaces() ||
        !c.Digits(1, health) || !c.Spaces())
        return std::nullopt;
    std::int64_t advance = 0;
    const bool negative = c.Char('-');
    // msADV is read only when a sign or digit starts it, so a line without msADV goes straight on
    // to the mark.
    if ((negative || c.PeekDigit()) && (!c.Milliseconds(advance) || !c.Spaces()))
        return std::nullopt;
    // A negative msADV is still parsed for shape, then set to -1 so the range test below leaves
    // Advance at 0.
    if (negative)
        advance = -1;
    // The only thing allowed after the mark is blanks and one OTM character, at the very end.
    if (!c.Word(NistMark) || !c.Spaces() || !(c.Char('*') || c.Char('#')) || !c.AtEnd())
        return std::nullopt;
    // A leap second only ends a day.
    const bool leapSecond = line.Second == 60 && line.Hour == 23 && line.Minute == 59;
    // Month and day are not range-checked here; AgreedDay rejects a date that differs from the
    // MJD's.
    if (line.Hour > 23 || line.Minute > 59 || (line.Second > 59 && !leapSecond))
        return std::nullopt;
    line.Mjd = static_cast<long>(mjd);
    line.Health = static_cast<int>(health);
    // Values of 1000 ms and above leave Advance at 0, the same as a missing or negative msADV.
    if (advance >= 0 && advance <= LargestAdvanceMicroseconds)
        line.Advance = microseconds{advance};
    return line;
}

std::optional<sys_days> AgreedDay(const TNistLine& line) {
    const sys_days day = MjdEpoch + days{line.Mjd};
    const year_month_day ymd{day};
    // Only the last two digits of the year are compared, because the line's year gives no century.
    if (static_cast<int>(ymd.year()) % 100 != line.Year ||
        static_cast<unsigned>(ymd.month()) != static_cast<unsigned>(line.Month) ||
        static_cast<unsigned>(ymd.day()) != static_cast<unsigned>(line.Day))
        return std::nullopt;
    return day;
}

sys_seconds NamedSecond(const TNistLine& line, sys_days day) {
    // A second of 60 adds 60 s to 23:59, landing on the next day's midnight.
    return day + hours{line.Hour} + minutes{line.Minute} + seconds{line.Second};
}
