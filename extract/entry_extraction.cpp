#include "extract/entry_extraction.h"

#include "archive/archive.h"
#include "archive/crypto/password_provider.h"
#include "extract/entry_path.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace {

constexpr size_t kCopyBufferSize = 8192;

// Wipes the provider's copy of the password however the entry ends.
class PasswordLease {
public:
    PasswordLease() : m_held(get_archive_password(1, m_bytes, m_length) >= 0) {}
    ~PasswordLease() {
        if (m_held)
            release_archive_password();
    }
    PasswordLease(const PasswordLease&) = delete;
    PasswordLease& operator=(const PasswordLease&) = delete;

    bool IsHeld() const { return m_held; }
    const unsigned char* Bytes() const { return m_bytes; }
    int Length() const { return m_length; }

private:
    const unsigned char* m_bytes = nullptr;
    int m_length = 0;
    bool m_held;
};

// Decrypts and copies the entry into `output`. True only when every byte was written and the
// entry passed its integrity check at the end.
bool CopyEntryData(archive_handle* archive, wxFile& output) {
    const PasswordLease password;
    if (!password.IsHeld())
        return false;
    if (archive_open_entry(archive, password.Bytes(), password.Length()) != ARCHIVE_OK)
        return false;
    char buffer[kCopyBufferSize];
    for (;;) {
        const int count = archive_read_entry(archive, buffer, sizeof buffer);
        if (count == 0)
            return archive_close_entry(archive) >= 0;
        if (count < 0 || output.Write(buffer, count) < static_cast<size_t>(count)) {
            archive_close_entry(archive);
            return false;
        }
    }
}

} // namespace

bool ExtractCurrentEntry(archive_handle* archive, const wxString& targetPath,
                         ExtractionPrompter& prompter) {
    if (wxFileExists(targetPath) &&
        !prompter.AskOverwrite("File '" + targetPath + "' already exists. Overwrite?"))
        return true;

    const wxString parent = ParentDirectoryOf(targetPath);
    if (!parent.empty() && !wxFileName::Mkdir(parent, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) {
        prompter.ShowError("Failed to create directory '" + parent + "'!");
        return false;
    }

    wxFile output;
    if (!output.Open(targetPath, wxFile::write, wxS_DEFAULT)) {
        prompter.ShowError("Failed to open file '" + targetPath);
        return false;
    }
    const bool extracted = CopyEntryData(archive, output);
    output.Close();
    // A failed integrity check at the end is reported like any other failure: the file on
    // disk is then damaged or forged, and the user must not take it for a good copy.
    if (!extracted)
        prompter.ShowError("Failed to extract file '" + targetPath);
    return extracted;
}
