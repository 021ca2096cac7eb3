#include "cli/terminal_prompter.h"

#include "browse/printable_text.h"
#include "cli/console.h"
#include "cli/failed_directory.h"
#include "cli/failure_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

bool TerminalPrompter::AskOverwrite(const wxString& targetPath) {
    // The window's question, asked on the terminal.
    const std::string question =
        "File '" + PrintablePath(targetPath.utf8_string()) + "' already exists. Overwrite?";
    switch (m_policy) {
    case OverwritePolicy::always:
        return true;
    case OverwritePolicy::never:
        m_line.Print("sequestor: " + question + " No: the existing file is kept");
        return false;
    case OverwritePolicy::ask:
        break;
    }
    m_line.Clear();
    WriteText(stderr, question + " [y/N] ");
    std::fflush(stderr);
    const Answer answer = ReadAnswer();
    // End of input answers No, as closing the window's question does; after Ctrl+C the pass
    // stops before it touches the file (the progress sees the interrupt).
    if (answer == Answer::endOfInput || answer == Answer::interrupted)
        WriteText(stderr, "\n");
    return answer == Answer::yes;
}

void TerminalPrompter::ReportFailure(const PassFailure& failure) {
    ++m_errors;
    PassFailure shown = failure;
    // A name too long for the system is not the fault of one directory on the way.
    if (failure.kind == FailureKind::createDirectory && failure.systemError != ENAMETOOLONG)
        shown.targetPath = FailedDirectory(failure.targetPath);
    m_line.Print("sequestor: " + FailureText(shown));
}

wxString TerminalPrompter::FailedDirectory(const wxString& directory) const {
    // The directory is the shown target directory followed by UTF-8 entry components; the file
    // system knows it by its own bytes. Both have their separators at the same places.
    const std::string shown = directory.utf8_string();
    const std::string shownDirectory = m_target.shown.utf8_string();
    if (shown.compare(0, shownDirectory.size(), shownDirectory) != 0)
        return directory;
#ifdef _WIN32
    // The file system knows the directory by its UTF-16 name, which the shown one spells.
    const std::string& chosen = shownDirectory;
    const char* const separators = "\\/";
#else
    const std::string& chosen = m_target.path;
    const char* const separators = "/";
#endif
    const std::string native = chosen + shown.substr(shownDirectory.size());
    const size_t length = FailedDirectoryLength(native, chosen.size());
    const auto isSeparator = [separators](char c) {
        return c != '\0' && std::strchr(separators, c) != nullptr;
    };
    const size_t count = std::count_if(native.begin(), native.begin() + length, isSeparator);
    size_t end = 0;
    for (size_t seen = 0; seen < count; ++seen)
        end = shown.find_first_of(separators, end) + 1;
    const size_t shownLength =
        length == native.size() ? shown.size() : shown.find_first_of(separators, end);
    return wxString::FromUTF8(shown.substr(0, shownLength));
}
