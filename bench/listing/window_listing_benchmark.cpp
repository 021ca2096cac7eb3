// The main window with a 200,000-entry folder: the Open command from the closed dialog to the
// drawn tree, and expanding that folder with the paint that follows; and the Open command for
// 1,000,000 entries in 1,000 folders, with bin/list-tree on the same archive as a whole process
// beside it (the window should take at most 1.3 times as long). Run on a display (xvfb-run);
// --benchmark_enable_random_interleaving=true alternates the two. Archives go to
// $LISTING_BENCH_DIR (default: the temp directory).
#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "app/tarnwick_window.h"
#include "bench/listing/listing_archive_writer.h"
#include "browse/file_tree_ctrl.h"
#include "tests/support/choose_file.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/stdpaths.h>
#include <wx/testing.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

std::string BenchArchive(const char* name, ListingShape shape, uint32_t count) {
    const char* dir = std::getenv("LISTING_BENCH_DIR");
    // Absolute, since the file dialog resolves a relative path against its own folder.
    wxFileName file(wxString::FromUTF8(dir ? dir : "/tmp"), wxString::FromUTF8(name));
    file.MakeAbsolute();
    const std::string path = file.GetFullPath().utf8_string();
    if (!WriteListingArchive(path, shape, count)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

using Clock = std::chrono::steady_clock;

TarnwickWindow* g_window = nullptr;
std::string g_archive;
std::string g_millionArchive;

// Answers the Open dialog and notes when it closed: what the user waits for starts there.
class ChooseFileNotingTime : public wxExpectModalBase<wxFileDialog, ChooseFileNotingTime> {
public:
    ChooseFileNotingTime(const wxString& path, Clock::time_point& closedAt)
        : m_path(path), m_closedAt(closedAt) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        SetFileDialogPath(dialog, m_path);
        m_closedAt = Clock::now();
        return wxID_OK;
    }

private:
    wxString m_path;
    Clock::time_point& m_closedAt;
};

// The Open command answered with `archive`, up to the drawn tree; returns when the dialog closed.
Clock::time_point OpenArchive(const std::string& archive = g_archive) {
    Clock::time_point closedAt;
    wxTEST_DIALOG(
        {
            wxCommandEvent open(wxEVT_MENU, ID_OPEN);
            g_window->GetEventHandler()->ProcessEvent(open);
        },
        ChooseFileNotingTime(archive, closedAt));
    g_window->GetTree()->Update();
    return closedAt;
}

// The Open command on an empty window, timed from the closed dialog to the drawn tree.
void OpenOnEmptyWindow(benchmark::State& state, const std::string& archive) {
    g_window->GetTree()->DeleteRoot();
    g_window->GetTree()->Update();
    const Clock::time_point closedAt = OpenArchive(archive);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - closedAt).count());
}

wxTreeItemId TheFolder() {
    wxTreeItemIdValue cookie;
    wxFileTreeCtrl* tree = g_window->GetTree();
    return tree->GetFirstChild(tree->GetRootItem(), cookie);
}

void BM_Window_Open200kEntryFolder(benchmark::State& state) {
    for (auto _ : state) {
        OpenOnEmptyWindow(state, g_archive);
    }
}
BENCHMARK(BM_Window_Open200kEntryFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

void BM_Window_OpenMillionEntriesInThousandFolders(benchmark::State& state) {
    for (auto _ : state) {
        OpenOnEmptyWindow(state, g_millionArchive);
    }
}
BENCHMARK(BM_Window_OpenMillionEntriesInThousandFolders)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The same archive through bin/list-tree, beside this program, as a whole process.
void BM_ListTreeProgram_MillionEntriesInThousandFolders(benchmark::State& state) {
    const wxString listTree =
        wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPathWithSep() + "list-tree";
    if (!wxFileName::IsFileExecutable(listTree)) {
        state.SkipWithError("bin/list-tree is not built");
        return;
    }
    const std::string command =
        "'" + listTree.utf8_string() + "' '" + g_millionArchive + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("list-tree failed");
        }
    }
}
BENCHMARK(BM_ListTreeProgram_MillionEntriesInThousandFolders)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Expanding the folder and drawing the rows that then show: what a click on its button costs.
void BM_Window_Expand200kEntryFolderAndPaint(benchmark::State& state) {
    OpenArchive();
    wxFileTreeCtrl* tree = g_window->GetTree();
    const wxTreeItemId folder = TheFolder();
    for (auto _ : state) {
        tree->Expand(folder);
        tree->Refresh();
        tree->Update();
        state.PauseTiming();
        tree->Collapse(folder);
        tree->Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Window_Expand200kEntryFolderAndPaint)->Unit(benchmark::kMillisecond);

// Jumping to the last row of the expanded folder and drawing there.
void BM_Window_ScrollToLastRowAndPaint(benchmark::State& state) {
    OpenArchive();
    wxFileTreeCtrl* tree = g_window->GetTree();
    const wxTreeItemId folder = TheFolder();
    tree->Expand(folder);
    wxTreeItemIdValue cookie;
    const wxTreeItemId first = tree->GetFirstChild(folder, cookie);
    wxTreeItemId last = first;
    for (wxTreeItemId child = first; child.IsOk(); child = tree->GetNextChild(folder, cookie)) {
        last = child;
    }
    bool atEnd = false;
    for (auto _ : state) {
        tree->EnsureVisible(atEnd ? first : last);
        atEnd = !atEnd;
        tree->Update();
    }
}
BENCHMARK(BM_Window_ScrollToLastRowAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot start wxWidgets (is a display available?)\n");
        return 1;
    }
    wxInitAllImageHandlers();
    LoadEmbeddedImages();
    g_archive = BenchArchive("window-one-folder-200000.zip", ListingShape::oneFolder, 200000);
    g_millionArchive =
        BenchArchive("window-many-folders-1000000.zip", ListingShape::manyFolders, 1000000);
    g_window = new TarnwickWindow();
    wxTheApp->SetTopWindow(g_window);
    g_window->Show();
    wxYield();
    benchmark::RunSpecifiedBenchmarks();
    g_window->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
