// UTF-8 in and out, one code point at a time: the one decoder of the toolkit's conversions.
#pragma once

#include <string>
#include <string_view>

namespace tk {

// Appends `c` (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// One code point from `text` at `pos` (< text.size()), advancing `pos`. A malformed sequence
// (a stray or cut-off byte, an overlong form, a surrogate, beyond U+10FFFF) gives U+FFFD and
// skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

} // namespace tk
