// The entries that PATHs name on the command line, as `list` prints them, turned into the
// window's selection: the archive is listed into its tree, each PATH found in it, and the nodes
// selected as the window selects them.
#ifndef ORVANE_CLI_PATH_SELECTION_H
#define ORVANE_CLI_PATH_SELECTION_H

#include "cli/terminal_line.h"
#include "extract/selection_set.h"

#include <memory>
#include <string>
#include <vector>

// 0 with the selection, or the exit status (the reason printed): 2 for a PATH that the archive
// does not hold (or, with `filesOnly`, that names a folder), 1 when the archive cannot be read.
// No PATH selects everything. With `literal` each PATH is taken as it stands, reading no escapes.
int SelectByPaths(const std::string& archivePath, const std::vector<std::string>& paths,
                  bool literal, TerminalLine& line, std::unique_ptr<SelectionSet>& selection,
                  bool filesOnly = false);

// What extract, hash and cat do before reading an entry: 1 (the reason printed) when there is no
// password, otherwise SelectByPaths.
int SelectForReading(const std::string& archivePath, const std::vector<std::string>& paths,
                     bool literal, TerminalLine& line, std::unique_ptr<SelectionSet>& selection,
                     bool filesOnly = false);

#endif
