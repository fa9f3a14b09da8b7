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
    for (int i = 1; wide != nullptr && i < count; ++i) {
        arguments.push_back(system::narrow(wide[i]));
    }
    LocalFree(wide);
    return arguments;
}

#else

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

} // namespace scorvane::platform
