// Diagnostics are kept for the tests to read (tk::fake::Diagnostics()).
#include "platform/Trace.h"

#include "platform/fake/Fake.h"

namespace tk {

void WriteDiagnosticLine(const std::string& line) noexcept {
    try {
        fake::Diagnostics().push_back(line);
    } catch (...) {
    }
}

} // namespace tk
