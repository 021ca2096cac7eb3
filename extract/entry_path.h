// How an archive entry's stored name becomes the path it is matched by and written to.
#ifndef ORVANE_EXTRACT_ENTRY_PATH_H
#define ORVANE_EXTRACT_ENTRY_PATH_H

#include <wx/string.h>

// A NUL-terminated stored name whose last "/" is its last byte names a directory entry.
bool IsDirectoryEntryName(const char* name);

// The name up to its first NUL, each byte as the character of the same code (ISO-8859-1),
// with every "/" replaced by the native path separator.
wxString EntryPathFromName(const char* name);

// True when a component of the path (between separators, or at either end) is exactly "..".
bool HasParentComponent(const wxString& entryPath);

// The target directory, one native separator, and the entry path; nothing is normalised.
wxString TargetPathFor(const wxString& targetDirectory, const wxString& entryPath);

// The path cut before its last separator; empty when it holds none.
wxString ParentDirectoryOf(const wxString& path);

#endif
