#include "extract/extraction_pass.h"

#include "archive/archive.h"
#include "extract/entry_extraction.h"
#include "extract/entry_path.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Holds any ZIP name (at most 65535 bytes) with its terminating NUL.
constexpr uint32_t kNameBufferSize = 65536;

const char* const kReadFailed = "Failed to read the Zip archive";

} // namespace

ExtractionPass::ExtractionPass(const SelectionSet& selection, ExtractionPrompter& prompter)
    : m_selection(selection), m_prompter(prompter) {}

void ExtractionPass::Run(const wxString& archivePath, const wxString& targetDirectory,
                         archive_handle*& archive) {
    archive = archive_open(archivePath.utf8_str());
    if (archive == nullptr) {
        m_prompter.ShowError("Failed to open the Zip archive");
        return;
    }
    archive_global_info global{};
    if (archive_get_global_info(archive, &global) != ARCHIVE_OK)
        m_prompter.ShowError(kReadFailed);
    else if (global.entry_count > 0)
        ExtractEntries(archive, global.entry_count, targetDirectory);
    archive_close(archive);
    archive = nullptr;
}

void ExtractionPass::ExtractEntries(archive_handle* archive, uint64_t entryCount,
                                    const wxString& targetDirectory) {
    std::vector<char> name(kNameBufferSize, '\0');
    // Only the bytes the last entry's name took are cleared again: the buffer is all zeros
    // before every entry without clearing 64 KiB each time.
    size_t usedBytes = 0;
    for (uint64_t i = 0; i < entryCount; ++i) {
        std::fill_n(name.begin(), usedBytes, '\0');
        archive_entry_info info{};
        const int infoResult = archive_get_entry_info(archive, &info, name.data(), kNameBufferSize,
                                                      nullptr, 0, nullptr, 0);
        usedBytes = std::min<size_t>(size_t(info.name_length) + 1, kNameBufferSize);
        if (infoResult != ARCHIVE_OK) {
            m_prompter.ShowError(kReadFailed);
            return;
        }
        if (!IsDirectoryEntryName(name.data())) {
            const wxString entryPath = EntryPathFromName(name.data());
            if (m_selection.Matches(entryPath) && !HasParentComponent(entryPath) &&
                !ExtractCurrentEntry(archive, TargetPathFor(targetDirectory, entryPath),
                                     m_prompter))
                return;
        }
        if (i + 1 < entryCount && archive_next_entry(archive) != ARCHIVE_OK) {
            m_prompter.ShowError(kReadFailed);
            return;
        }
    }
}
