// Diagnostics lines, formatted once for every backend.
#include "platform/Trace.h"

#include "platform/SysUtils.h"

namespace tk {

// The bracket part appears only when there is a kind or a code. For example, ("Psock", "échec",
// "appel", 5) gives "pendulix: Psock: échec [appel, code 5]", and an empty kind with code 5 gives
// "[code 5]".
std::string DiagnosticLine(std::string_view where, std::string_view text, std::string_view kind,
                           int systemCode) {
    std::string line = "pendulix: ";
    line.append(where).append(": ").append(text);
    if (!kind.empty() || systemCode != 0) {
        line += " [";
        line.append(kind);
        if (systemCode != 0)
            line.append(kind.empty() ? "" : ", ")
                .append("code ")
                .append(std::to_string(systemCode));
        line += ']';
    }
    return line;
}

// Both building and writing the line can throw; anything thrown is swallowed, which the noexcept
// needs.
void TraceFailure(std::string_view where, std::string_view text, std::string_view kind,
                  int systemCode) noexcept {
    try {
        WriteDiagnosticLine(DiagnosticLine(where, text, kind, systemCode));
    } catch (...) {
        // Out of memory while telling of a failure: nothing more can be said.
    }
}

// Rethrows to recover the type. The toolkit's Exception, checked first, supplies message, kind and
// code; a std::exception supplies what(); anything else gets a fixed text.
void TraceException(std::string_view where, const std::exception_ptr& failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        TraceFailure(where, e.Message, e.Kind, e.SystemCode);
    } catch (const std::exception& e) {
        TraceFailure(where, e.what());
    } catch (...) {
        TraceFailure(where, "exception inconnue");
    }
}

} // namespace tk
