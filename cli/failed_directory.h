// Which directory could not be made, for the message that says so. The extraction reports the
// directory that the entry's file goes in; the one that failed may lie higher up that path.
#ifndef ORVANE_CLI_FAILED_DIRECTORY_H
#define ORVANE_CLI_FAILED_DIRECTORY_H

#include <cstddef>
#include <string>

// The length of the first prefix of `path` (ending at a "/" or at its end) that is missing or is
// not a directory, or the whole length when every prefix is one. Links are followed in the
// chosen directory's own path (its first `chosenLength` bytes), as the extraction follows them,
// and not below it. Time linear in the path's length, however deep it nests.
size_t FailedDirectoryLength(const std::string& path, size_t chosenLength);

#endif
