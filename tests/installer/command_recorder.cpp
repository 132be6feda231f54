// schtasks_recorder: stands in for schtasks.exe in the installer test's Wine prefix (loaded
// with WINEDLLOVERRIDES=schtasks.exe=n). Wine's task scheduler keeps neither log-on triggers nor
// run levels, so the test reads what the installer asked for here: each call's arguments, and
// the task definition given with /XML, are appended (UTF-8) to the file named by
// PENDULIX_SCHTASKS_RECORD. Registers nothing; exit status 0 once recorded.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring Environment(const wchar_t* name) {
    std::vector<wchar_t> value(32768);
    const DWORD length = GetEnvironmentVariableW(name, value.data(), 32768);
    return length == 0 || length >= 32768 ? std::wstring() : std::wstring(value.data(), length);
}

// A task definition as schtasks reads it: UTF-16 with its byte-order mark, else UTF-8.
std::string FileText(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(cannot open " + Utf8(path) + ")";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (bytes.size() < (1u << 20) && ReadFile(file, buffer, sizeof buffer, &got, nullptr) &&
           got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring wide((bytes.size() - 2) / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                           static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
        return Utf8(wide);
    }
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring record = Environment(L"PENDULIX_SCHTASKS_RECORD");
    if (record.empty()) {
        std::fprintf(stderr, "schtasks_recorder: PENDULIX_SCHTASKS_RECORD is not set\n");
        return 3;
    }
    std::string entry = "call:";
    std::wstring definition;
    for (int i = 1; i < argc; ++i) {
        entry += " " + Utf8(argv[i]);
        if (lstrcmpiW(argv[i], L"/XML") == 0 && i + 1 < argc)
            definition = argv[i + 1];
    }
    entry += "\n";
    if (!definition.empty())
        entry += "xml:\n" + FileText(definition) + "\nend xml\n";
    HANDLE out = CreateFileW(record.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (out == INVALID_HANDLE_VALUE ||
        !WriteFile(out, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr)) {
        std::fprintf(stderr, "schtasks_recorder: cannot write the record\n");
        return 3;
    }
    CloseHandle(out);

    return 0;
}
