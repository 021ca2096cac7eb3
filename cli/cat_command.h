// sequestor cat: one file entry, decrypted and checked, to standard output for the tools that
// read samples from a pipe. The bytes go out as they are read: when the entry fails its check
// at the end, the bytes already written may be damaged, and the status and a message after them
// say so.
#ifndef ORVANE_CLI_CAT_COMMAND_H
#define ORVANE_CLI_CAT_COMMAND_H

#include <string>

struct CatOptions {
    std::string archive;
    std::string path; // a file entry's path as for extract
    bool literalPath = false;
};

// Returns the exit status.
int RunCat(const CatOptions& options);

#endif
