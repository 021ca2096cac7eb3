// Sets and removes the process's environment variables on every platform. On Windows the value
// goes in by its wide form, so a path with any characters reaches the wide environment whole.
#ifndef ORVANE_TESTS_SUPPORT_ENVIRONMENT_H
#define ORVANE_TESTS_SUPPORT_ENVIRONMENT_H

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
// An empty value removes the variable there: Windows holds no empty variables.
inline void SetEnvironment(const char* name, const std::filesystem::path& value) {
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    _wputenv_s(wideName.c_str(), value.wstring().c_str());
}
inline void UnsetEnvironment(const char* name) {
    SetEnvironment(name, "");
}
#else
inline void SetEnvironment(const char* name, const std::filesystem::path& value) {
    setenv(name, value.c_str(), 1);
}
inline void UnsetEnvironment(const char* name) {
    unsetenv(name);
}
#endif

#endif
