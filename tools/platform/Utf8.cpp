/*
 * Reads the program's arguments as UTF-8 and quotes an argument for a Windows command line.
 */
#include "Utf8.h"
#include "system/Unicode.h"

#if defined(_WIN32)
# include <windows.h>

# include <shellapi.h>
#endif

namespace scorvane::platform {

#if defined(_WIN32)

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Index 0 is the program's name; if the split fails, wide is null and the list stays empty.
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(system::narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> programArguments(int argc, char** argv) {
    // argc may be 0, and then the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

std::wstring commandLineArgument(const std::wstring& argument) {
    // An empty argument is quoted too, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only in front of a quote, and the quote itself is escaped.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    text += L'"';
    return text;
}

} // namespace scorvane::platform
