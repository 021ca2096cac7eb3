// sequestor list: the archive tree on standard output, one row per node in the window's order.
#ifndef ORVANE_CLI_LIST_COMMAND_H
#define ORVANE_CLI_LIST_COMMAND_H

#include <string>

enum class ListFormat {
    text,  // path, then the window's compressed, uncompressed and ratio texts, tab-separated
    bytes, // the same with exact byte counts
    json,  // one JSON document with every node and its entry's details
};

// Returns the exit status.
int RunList(const std::string& archivePath, ListFormat format, bool quiet);

#endif
