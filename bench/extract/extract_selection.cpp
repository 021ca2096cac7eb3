// extract-selection ARCHIVE DIR SELECTION: lists ARCHIVE as the window's tree would, selects
// items, and runs the extraction pass into DIR, timing the selection collection and the pass.
// SELECTION is "every-node" (every folder and file item), "every-file" (every file item, the
// largest file list), or "folder:PATH" (one folder item). Prints "pass_seconds S entries N" and
// exits 1 when the pass showed an error.
#include "archive/archive.h"
#include "extract/entry_path.h"
#include "extract/extraction_pass.h"
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <wx/filename.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <vector>

namespace {

class CountingPrompter : public ExtractionPrompter {
public:
    bool AskOverwrite(const wxString&) override { return true; }
    void ShowError(const wxString& message) override {
        std::fprintf(stderr, "extract-selection: %s\n", message.utf8_string().c_str());
        ++errors;
    }
    int errors = 0;
};

// The file entry paths in archive order.
bool ListFileEntries(const char* archivePath, std::vector<wxString>& paths) {
    archive_handle* archive = archive_open(archivePath);
    if (archive == nullptr)
        return false;
    archive_global_info global{};
    bool ok = archive_get_global_info(archive, &global) == ARCHIVE_OK;
    std::vector<char> name(65536);
    for (uint64_t i = 0; ok && i < global.entry_count; ++i) {
        ok = archive_get_entry_info(archive, nullptr, name.data(), 65536, nullptr, 0, nullptr, 0) ==
             ARCHIVE_OK;
        if (ok && !IsDirectoryEntryName(name.data()))
            paths.push_back(EntryPathFromName(name.data()));
        if (ok && i + 1 < global.entry_count)
            ok = archive_next_entry(archive) == ARCHIVE_OK;
    }
    archive_close(archive);
    return ok;
}

// The selected items in tree order is not needed here: the lists' contents decide the test.
std::vector<SelectedItem> Select(const std::vector<wxString>& files, const wxString& mode) {
    std::vector<SelectedItem> items;
    if (mode.StartsWith("folder:")) {
        items.push_back(SelectedItem{mode.Mid(7), true});
        return items;
    }
    std::set<wxString> folders;
    for (const wxString& path : files) {
        items.push_back(SelectedItem{path, false});
        for (size_t i = 0; i < path.length(); ++i) {
            if (wxFileName::IsPathSeparator(path[i]))
                folders.insert(path.Left(i));
        }
    }
    if (mode == "every-node") {
        for (const wxString& folder : folders)
            items.push_back(SelectedItem{folder, true});
    }
    return items;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: extract-selection ARCHIVE DIR every-node|every-file|folder:PATH\n");
        return 2;
    }
    std::vector<wxString> files;
    if (!ListFileEntries(argv[1], files)) {
        std::fprintf(stderr, "extract-selection: cannot list %s\n", argv[1]);
        return 1;
    }
    const std::vector<SelectedItem> items = Select(files, wxString::FromUTF8(argv[3]));

    const auto start = std::chrono::steady_clock::now();
    wxArrayString folderPaths;
    wxArrayString filePaths;
    CollectSelectionPaths(items, folderPaths, filePaths);
    const SelectionSet selection(folderPaths, filePaths);
    CountingPrompter prompter;
    archive_handle* archive = nullptr;
    ExtractionPass(selection, prompter)
        .Run(wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2]), archive);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

    std::printf("pass_seconds %.3f entries %zu\n", seconds.count(), files.size());
    return prompter.errors == 0 ? 0 : 1;
}
