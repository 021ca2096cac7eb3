// Entry and selection paths in tests are written with '/'; the program holds them with the
// native separator, which is '\\' on Windows. These turn one form into the other.
#ifndef ORVANE_TESTS_SUPPORT_NATIVE_SEPARATORS_H
#define ORVANE_TESTS_SUPPORT_NATIVE_SEPARATORS_H

#include <algorithm>
#include <string>

#ifdef _WIN32
constexpr char kNativeSeparator = '\\';
#else
constexpr char kNativeSeparator = '/';
#endif

inline std::string WithNativeSeparators(std::string path) {
    std::replace(path.begin(), path.end(), '/', kNativeSeparator);
    return path;
}

inline std::string WithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), kNativeSeparator, '/');
    return path;
}

#endif
