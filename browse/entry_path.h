// Entry names as the tree, the selection and the extraction see them: one decoding serves all.
//
// An entry path is UTF-8 text. A name that carries an Info-ZIP Unicode Path field (0x7075,
// version 1) whose CRC-32 matches the stored name, and whose name ends in '/' exactly when the
// stored one does, is that field's name. Otherwise a stored name that is valid UTF-8 is decoded
// as UTF-8, whether its writer marked it so (general purpose flag bit 11, as 7-Zip, bsdtar,
// Windows and Python do) or not (Info-ZIP's zip and other Unix writers store a UTF-8 locale's
// bytes unmarked); a real ISO-8859-1 name with a byte of 0x80 or more is almost never valid
// UTF-8, and a plain ASCII name reads the same either way. Every other name is ISO-8859-1 (each
// byte the character of the same code). UTF-8 orders by code point when compared byte by byte,
// so tree texts order by character code as bytes.
#ifndef ORVANE_BROWSE_ENTRY_PATH_H
#define ORVANE_BROWSE_ENTRY_PATH_H

#include <wx/string.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The first separator of the native path format ('/' here, '\\' on Windows).
char NativePathSeparator();

// Holds any extra field (its length is a 16-bit value) for the decoding below.
constexpr uint32_t kExtraFieldBufferSize = 65535;

struct EntryName {
    // The decoded name up to its first NUL, every '/' replaced by the native separator.
    std::string path;
    // The stored name ends in '/': a folder entry, which lists and extracts nothing.
    bool isFolder = false;
};

// `storedName` is the whole stored name (all its name-length bytes, NUL bytes included, as the
// Unicode Path field's CRC-32 covers them), `extra` the central extra field (empty when it could
// not be read). `name` keeps its capacity from call to call.
void DecodeEntryName(std::string_view storedName, std::string_view extra, EntryName& name);

// The components of an entry path, split as wxStringTokenizer with wxTOKEN_DEFAULT splits at a
// non-space delimiter: empty components kept, trailing empty ones dropped, a path made only of
// separators gives one empty component, an empty path none. The vector is the caller's so that
// one serves a whole listing.
void SplitEntryPath(std::string_view entryPath, std::vector<std::string_view>& components);

// The text that a tree row shows for a component (UTF-8 bytes).
wxString TextFromUtf8(std::string_view bytes);

#endif
