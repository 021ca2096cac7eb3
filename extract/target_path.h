// Where an entry lands, as the messages name it, and the entries that are never written.
#ifndef ORVANE_EXTRACT_TARGET_PATH_H
#define ORVANE_EXTRACT_TARGET_PATH_H

#include <wx/string.h>

#include <string>
#include <string_view>

// True when a component of the entry path (between separators, or at either end) is exactly
// "..": such an entry would climb out of the target directory.
bool HasParentComponent(std::string_view entryPath);

// The target directory, one native separator, and the entry path; nothing is normalised.
wxString TargetPathFor(const wxString& targetDirectory, const wxString& entryPath);

// The file that an entry path leads to below the target directory, its components joined by the
// native separator: empty components lead nowhere, as in a joined path.
std::string PlaceOf(std::string_view entryPath);

// The path cut before its last separator; empty when it holds none.
wxString ParentDirectoryOf(const wxString& path);

#endif
