// The files and directories below a directory as sorted lines, to lay out a starting state and
// to compare what is on disk afterwards in one assertion: "dir/", "file=content",
// "link -> target" (a symbolic link, never followed), "name|fifo", "name|socket".
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_DISK_STATE_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_DISK_STATE_H

#include <filesystem>
#include <string>
#include <vector>

using DiskState = std::vector<std::string>;

DiskState ReadDiskState(const std::filesystem::path& root);
void CreateDiskState(const std::filesystem::path& root, const DiskState& state);

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const void* data, size_t size);

#endif
