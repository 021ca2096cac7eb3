// The directory that an extraction writes into, and the one file being written in it.
//
// The chosen directory is opened once; every directory and file below it is reached from that
// handle one component at a time, never following a symbolic link, so nothing that lies in the
// directory (links planted there, a directory swapped during the run) can send a write outside
// it. The chosen directory itself may be a link: the user picked it. Only regular files are ever
// opened for writing, and an existing file is replaced only once the entry written in its place
// is known good: until then it stays exactly as it was. The one exception is a file the user may
// write in a directory the user may not: it can only be overwritten in place.
//
// Entry paths are UTF-8 and separated by native separators; empty components are skipped, as
// the file system would skip them in a joined path. The interface knows nothing of the toolkit,
// so every program that extracts shares it.
#ifndef ORVANE_EXTRACT_TARGET_DIRECTORY_H
#define ORVANE_EXTRACT_TARGET_DIRECTORY_H

#include "extract/entry_data_sink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// What lies at an entry's place, seen without following links.
enum class PlaceKind {
    missing, // nothing, or a parent on the way is not a plain directory
    file,    // a regular file
    link,    // a symbolic link, whatever it points to
    other,   // a directory, pipe, socket or device
};

class TargetDirectory;

// One entry's file while it is written. Either a new file created at the entry's place, or a
// temporary file beside the place (an existing file or link, or with staged new files a free
// place), which takes the place only at Commit, or, where no temporary file can be made beside an
// existing file, that file itself, truncated when the entry's data starts.
class OutputFile : public EntryDataSink {
public:
    OutputFile();
    ~OutputFile() override; // as Fail when neither committed nor discarded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes all bytes, or returns false (disk full, write error).
    bool Write(const void* data, size_t length) override;
    // The modification time (seconds since the Unix epoch) that Commit gives the file, on its
    // open descriptor before it takes its name; where the file system refuses it, the file keeps
    // the time of its writing.
    void SetModificationTime(int64_t seconds);
    // The entry is good: a new file is closed; a replacement is flushed and renamed into place; a
    // staged new file is linked or renamed onto its place, never over anything that appeared
    // there meanwhile. False when that fails; the old file is then untouched and the temporary file
    // gone.
    bool Commit();
    // The entry failed: a new file, or one written in place, stays as written so far; a
    // temporary file is removed and the old file, if any, stays as it was.
    void Fail();
    // The user stopped the entry: it leaves nothing behind. A new file is removed (only if it is
    // still the file this object created), a replacement's temporary file too; a file written in
    // place is left empty once its old content was truncated.
    void Discard();

private:
    friend class TargetDirectory;
    struct State;
    std::unique_ptr<State> m_state;
};

class TargetDirectory {
public:
    TargetDirectory();
    ~TargetDirectory();
    TargetDirectory(const TargetDirectory&) = delete;
    TargetDirectory& operator=(const TargetDirectory&) = delete;

    enum class Opening {
        opened,  // held from now on
        missing, // does not exist yet: the first MakeParents creates it (and what leads to it)
        refused, // empty, not a directory, or cannot be opened
    };
    Opening Open(const NativePath& path);

    // From now on a new file too is written to a temporary file and given its place at Commit:
    // nothing that failed its check, or was cut short by a failure, an interrupt or a killed
    // process, ever stands under an entry's name. Where the system makes them (POSIX systems
    // with unnamed files), the temporary file has no name, so that nothing at all is left of such
    // an entry; otherwise it is a named one beside the place.
    void StageNewFiles();

    PlaceKind Inspect(std::string_view entryPath);
    // Creates or enters the directories that lead to the entry's place. False when one cannot be
    // created, or when a component on the way is a link or anything but a directory.
    bool MakeParents(std::string_view entryPath);
    // Opens the file for the entry whose parents MakeParents made. With `replace` (the user agreed
    // to overwrite) an existing regular file or link at the place is replaced at Commit; a file
    // the user may not write is refused as it would be refused to open, and a file the user may
    // write in a directory that takes no new file is written in place. Without it, anything at
    // the place refuses the open. Only one output is open at a time, and it must be finished
    // before the next MakeParents.
    bool OpenOutput(std::string_view entryPath, bool replace, OutputFile& output);
    // OpenOutput without `replace`, for a caller that writes the entry again through OpenOutput
    // whenever this file fails: with staged new files the place is not looked at first (in a
    // large directory the look costs as much as the creation), so that anything standing there is
    // met only when Commit fails to give the file its place.
    bool OpenOutputWithoutLooking(std::string_view entryPath, OutputFile& output);
    bool StagesNewFiles() const;
    // Removes again, deepest first, the directories that the last MakeParents created and that
    // still hold nothing: an entry that was stopped leaves no trace.
    void RemoveEmptyMadeDirectories();

private:
    // OpenOutput and OpenOutputWithoutLooking where the place is looked at apart (POSIX).
    bool Open(std::string_view entryPath, bool replace, bool lookFirst, OutputFile& output);

    struct State;
    std::unique_ptr<State> m_state;
};

#endif
