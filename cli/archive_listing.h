// The archive tree as the window builds it (the shared listing pass, ordered), for every command
// that starts from it, with one line on standard error when the archive cannot be read.
#ifndef ORVANE_CLI_ARCHIVE_LISTING_H
#define ORVANE_CLI_ARCHIVE_LISTING_H

#include "browse/archive_tree.h"
#include "browse/listing_pass.h"
#include "cli/terminal_line.h"

#include <string>

// True when the whole central directory was read; on false the tree holds what was read before
// the failure, ordered, and the failure was reported.
bool ListArchive(const std::string& archivePath, ArchiveTree& tree, TerminalLine& line,
                 const FileEntryListed& onFileEntry = {});

// "cannot open 'x.zip': Permission denied", for an archive that does not open: the system's
// reason where it gives one.
std::string CannotOpenText(const std::string& archivePath);

#endif
