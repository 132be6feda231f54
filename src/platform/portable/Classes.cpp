// Lists of text lines and their files.
#include "platform/Classes.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace tk {

// Breaks at CR, LF or CRLF, converting each line from Windows-1252 to UTF-8. A final break adds no
// empty line, but inner empty lines stay: "a\r\n\r\nb" gives "a", "", "b", and "a\n" gives only
// "a".
void TStringList::SetText(std::string_view cp1252) {
    lines_.clear();
    std::size_t start = 0;
    while (start < cp1252.size()) {
        std::size_t end = cp1252.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = cp1252.size();
        lines_.push_back(AnsiToUtf8(cp1252.substr(start, end - start)));
        // Only a CR directly followed by LF is taken as one break; "\n\r" counts as two.
        if (end < cp1252.size() && cp1252[end] == '\r' && end + 1 < cp1252.size() &&
            cp1252[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

// Every line, the last one too, gets CRLF, so an empty list gives an empty text.
std::string TStringList::Text() const {
    std::string text;
    for (const auto& line : lines_)
        text += Utf8ToAnsi(line) + "\r\n";
    return text;
}

// Counts the lines SetText would make: each LF, each CR not followed by LF, and one more for a
// last line without a break. For "a\r\nb", the LF counts 1 and the unended "b" adds 1, giving 2.
std::size_t TStringList::CountLines(std::string_view cp1252) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < cp1252.size(); ++i)
        if (cp1252[i] == '\n' ||
            (cp1252[i] == '\r' && (i + 1 == cp1252.size() || cp1252[i + 1] != '\n')))
            ++count;
    const bool endless = !cp1252.empty() && cp1252.back() != '\n' && cp1252.back() != '\r';
    return count + (endless ? 1 : 0);
}

void TStringList::LoadFromFile(const std::string& fileName, std::size_t byteLimit,
                               std::size_t lineLimit) {
    const std::string bytes = ReadWholeFile(fileName, byteLimit);
    // The check runs on the raw bytes before SetText, so a file with too many lines throws and
    // leaves the list as it was.
    if (CountLines(bytes) > lineLimit)
        throw EFOpenError("Impossible d'ouvrir le fichier " + fileName);
    SetText(bytes);
}

void TStringList::SaveToFile(const std::string& fileName) const {
    ReplaceFileContents(fileName, Text());
}

} // namespace tk
