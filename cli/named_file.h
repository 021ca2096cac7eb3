// Files that the command line names by their paths, which are UTF-8 on every system (the
// program's arguments arrive so on Windows too), opened for the bytes as they are.
#ifndef ORVANE_CLI_NAMED_FILE_H
#define ORVANE_CLI_NAMED_FILE_H

#include <cstdio>
#include <string>

// fopen's modes without "b": no system turns a line end into another.
std::FILE* OpenNamedFile(const std::string& path, const char* mode);

#endif
