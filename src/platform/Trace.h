// The program's diagnostics line: one line per failure that the user is not shown in full
// (a dialog's fixed text, or nothing in a silent run, or a failure the loop swallowed), saying
// where it happened, what failed and the system's code. The Linux program writes it on stderr.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tk {

// "pendulix: <where>: <text> [<kind>, code <code>]"; the bracket names only what is known.
std::string DiagnosticLine(std::string_view where, std::string_view text, std::string_view kind,
                           int systemCode);
// Writes DiagnosticLine for a failure. Never throws.
void TraceFailure(std::string_view where, std::string_view text, std::string_view kind = {},
                  int systemCode = 0) noexcept;
// The same for a caught exception: an Exception's Message, Kind and SystemCode, another
// std::exception's what(), or "exception inconnue".
void TraceException(std::string_view where, const std::exception_ptr& failure) noexcept;

// Backend: writes one line (no end of line in it) where diagnostics go: stderr for the real
// programs, a list for the fake backend's tests. Never throws.
void WriteDiagnosticLine(const std::string& line) noexcept;

} // namespace tk
