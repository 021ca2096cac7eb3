// Entry names as the tree and the extraction see them. An entry path is kept as bytes: the name
// decoded as ISO-8859-1 maps every byte to the character of the same code, so the bytes are the
// characters, and byte order is character order.
#ifndef ORVANE_BROWSE_ENTRY_PATH_H
#define ORVANE_BROWSE_ENTRY_PATH_H

#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

// The first separator of the native path format ('/' here, '\\' on Windows).
char NativePathSeparator();

// A stored name up to its first NUL, with every '/' replaced by the native separator.
std::string EntryPathBytes(const char* name);

// A stored name whose last '/' is its last byte names a folder and lists nothing.
bool IsFolderEntryName(const char* name);

// The components of an entry path, split as wxStringTokenizer with wxTOKEN_DEFAULT splits at a
// non-space delimiter: empty components kept, trailing empty ones dropped, a path made only of
// separators gives one empty component, an empty path none. The vector is the caller's so that
// one serves a whole listing.
void SplitEntryPath(std::string_view entryPath, std::vector<std::string_view>& components);

// The text that a tree row shows for a component.
wxString TextFromBytes(std::string_view bytes);

#endif
