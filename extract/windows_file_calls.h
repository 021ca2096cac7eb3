// The two calls through which the target directory on Windows opens and looks at what lies below
// the chosen directory, in a table. Tests replace them to play what Wine does not have (junctions
// and symbolic links that are reparse points) and to see which names ever reach the file system.
#ifndef ORVANE_EXTRACT_WINDOWS_FILE_CALLS_H
#define ORVANE_EXTRACT_WINDOWS_FILE_CALLS_H

#ifdef _WIN32

#include <windows.h>

#include <string_view>

struct WindowsFileCalls {
    // Opens one component, `name`, inside the open directory `directory`, as NtCreateFile does
    // with that handle as the root: the disposition (FILE_OPEN, FILE_CREATE, FILE_OPEN_IF) and
    // the create options are NtCreateFile's, and a reparse point is opened itself, never
    // followed. Returns the NTSTATUS.
    LONG(*openRelative)
    (HANDLE directory, std::wstring_view name, ACCESS_MASK access, ULONG disposition, ULONG options,
     HANDLE* opened);
    // The FILE_ATTRIBUTE_* bits of an open file; false when they cannot be read.
    bool (*attributesOf)(HANDLE file, DWORD* attributes);
};

// The table in use. A test that replaces an entry puts the real one back.
extern WindowsFileCalls g_windowsFileCalls;
extern const WindowsFileCalls kRealWindowsFileCalls;

#endif

#endif
