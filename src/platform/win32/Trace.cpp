// Diagnostics go to stderr, one line each, at once.
#include "platform/Trace.h"

#include <cstdio>

namespace tk {

void WriteDiagnosticLine(const std::string& line) noexcept {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace tk
