// Timings of the tree-list control at the sizes a large archive produces: appending and sorting
// 1,000 folders of 1,000 files, one folder of 200,000 files and 1,000,000 top-level rows;
// expanding the big folder, scrolling to the end and Ctrl+A, each followed by the repaint the
// user waits for. Also reports the memory per item.
#include "browse/treelist/tree_list_ctrl.h"
#include "browse/treelist/tree_list_main_window.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Folders before files, then by text, as the archive window orders its tree.
class WindowLikeTree : public TreeListCtrl {
public:
    using TreeListCtrl::TreeListCtrl;
    // Items with children count as folders and come before files. Otherwise the wxString
    // comparison of the two item texts decides, clamped to -1, 0 or 1. Each call fetches both
    // texts as wxString values.
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override {
        const bool folderA = ItemHasChildren(a);
        const bool folderB = ItemHasChildren(b);
        if (folderA != folderB)
            return folderA ? -1 : 1;
        const int order = GetItemText(a).compare(GetItemText(b));
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
};

// The same order, comparing the stored texts in place instead of building two strings.
class StoredTextTree : public TreeListCtrl {
public:
    using TreeListCtrl::TreeListCtrl;
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override {
        const bool folderA = ItemHasChildren(a);
        const bool folderB = ItemHasChildren(b);
        if (folderA != folderB)
            return folderA ? -1 : 1;
        // Only the text comparison differs from WindowLikeTree, so BM_SortBigFolder measures that
        // difference alone.
        return CompareItemText(a, b);
    }
};

// A shown 800x600 frame holding a four-column WindowLikeTree. BM_AppendAndSort and
// BM_AppendUnfrozen create one per iteration; the expand, scroll and select benchmarks create one
// for the whole run. The destructor calls Destroy, which wxWidgets defers for top-level windows
// until the event loop runs again.
struct Window {
    Window() {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
        // wxTR_HIDE_ROOT keeps the root row off screen, so the visible rows are the folders or
        // files. wxTR_MULTIPLE is the multiple-selection style that BM_SelectAll exercises.
        tree = new WindowLikeTree(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT |
                                      wxTR_FULL_ROW_HIGHLIGHT);
        tree->AddColumn("Path", 300);
        tree->AddColumn("Compressed", 100);
        tree->AddColumn("Uncompressed", 100);
        tree->AddColumn("Ratio", 100);
        for (int column = 1; column < 4; ++column)
            tree->SetColumnAlignment(column, wxALIGN_RIGHT);
        frame->Show();
        Settle();
    }
    ~Window() { frame->Destroy(); }

    // Three yields let the pending show and layout events run before anything is timed.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            wxYield();
    }
    // Paints now, so the measured time includes what the user waits for.
    void Repaint() {
        // Refresh only marks the window invalid; Update paints it now, inside the timed region.
        tree->GetMainWindow()->Refresh();
        tree->GetMainWindow()->Update();
    }

    wxFrame* frame;
    WindowLikeTree* tree;
};

// Appends a file the way a listing does: name, then three size columns.
void AppendFile(TreeListCtrl& tree, const wxTreeItemId& parent, size_t n) {
    // Names are zero-padded to seven digits, so text order matches number order: n = 42 gives
    // file0000042.dat. Files use image 0 and folders image 1.
    const wxTreeItemId item = tree.AppendItem(parent, wxString::Format("file%07zu.dat", n), 0);
    tree.SetItemText(item, 1, "12K");
    tree.SetItemText(item, 2, "40K");
    tree.SetItemText(item, 3, "70");
}

// With folders == 0, all filesPerFolder files go directly under the root and the folder loop does
// nothing. Otherwise each folder gets filesPerFolder files. n counts across the whole tree, so
// every file name is unique.
void Fill(TreeListCtrl& tree, size_t folders, size_t filesPerFolder) {
    // Freeze and Thaw bracket all the appends, so no repaint runs between them.
    tree.Freeze();
    const wxTreeItemId root = tree.AddRoot("Zip Archive");
    size_t n = 0;
    if (folders == 0) {
        for (size_t i = 0; i < filesPerFolder; ++i)
            AppendFile(tree, root, n++);
    }
    for (size_t f = 0; f < folders; ++f) {
        const wxTreeItemId folder = tree.AppendItem(root, wxString::Format("folder%04zu", f), 1);
        for (size_t i = 0; i < filesPerFolder; ++i)
            AppendFile(tree, folder, n++);
    }
    tree.Thaw();
}

// Sorts every level, parents before children, as the listing does after reading.
void SortAll(TreeListCtrl& tree, const wxTreeItemId& item) {
    // Sorts this level first, then recurses only into children that have children. The recursion
    // is as deep as the tree, which these shapes keep to two levels.
    tree.SortChildren(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
        if (tree.ItemHasChildren(child))
            SortAll(tree, child);
}

size_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    // The second field of /proc/self/statm is resident pages, multiplied below by the page size.
    // If the file cannot be opened or parsed, the result is 0.
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Three shapes: 1000 folders of 1000 files, one folder of 200000 files, and 1000000 files directly
// under the root (folders 0).
void Shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"folders", "files"});
    b->Args({1000, 1000});
    b->Args({1, 200000});
    b->Args({0, 1000000});
    b->Unit(benchmark::kMillisecond);
}

void BM_AppendAndSort(benchmark::State& state) {
    const auto folders = static_cast<size_t>(state.range(0));
    const auto files = static_cast<size_t>(state.range(1));
    double appendSeconds = 0;
    double sortSeconds = 0;
    for (auto _ : state) {
        Window window;
        // The baseline is taken after the window exists, so rss_per_item counts what filling,
        // sorting and the repaint add, not the frame itself.
        const size_t before = ResidentBytes();
        auto start = std::chrono::steady_clock::now();
        Fill(*window.tree, folders, files);
        auto middle = std::chrono::steady_clock::now();
        // end is taken after Repaint, so sort_ms includes the repaint that follows the sort.
        window.tree->Freeze();
        SortAll(*window.tree, window.tree->GetRootItem());
        window.tree->Thaw();
        window.Repaint();
        auto end = std::chrono::steady_clock::now();
        appendSeconds += std::chrono::duration<double>(middle - start).count();
        sortSeconds += std::chrono::duration<double>(end - middle).count();
        // Both per-item counters divide by GetCount at the end of the iteration. With
        // Iterations(1) they describe the single run.
        const double items = static_cast<double>(window.tree->GetCount());
        state.counters["bytes_per_item"] =
            static_cast<double>(window.tree->GetMemoryBytes()) / items;
        state.counters["rss_per_item"] = static_cast<double>(ResidentBytes() - before) / items;
    }
    // Totals divided by the iteration count; Iterations(1) makes that a single run.
    state.counters["append_ms"] = 1000 * appendSeconds / static_cast<double>(state.iterations());
    state.counters["sort_ms"] = 1000 * sortSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppendAndSort)->Apply(Shapes)->Iterations(1);

// Appending to rows on screen without Freeze: each append must stay O(1), not relayout.
void BM_AppendUnfrozen(benchmark::State& state) {
    // No Freeze here, so each of the 200000 appends lands on a shown tree. The total time shows
    // whether an append grows costlier as rows accumulate.
    for (auto _ : state) {
        Window window;
        const wxTreeItemId root = window.tree->AddRoot("Zip Archive");
        for (size_t i = 0; i < 200000; ++i)
            AppendFile(*window.tree, root, i);
        window.Repaint();
    }
    state.counters["items"] = 200000;
}
BENCHMARK(BM_AppendUnfrozen)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sorting 200,000 children in reverse order, by GetItemText (0) or by CompareItemText (1).
void BM_SortBigFolder(benchmark::State& state) {
    // One frame and one tree serve every iteration: argument 0 picks WindowLikeTree, 1 picks
    // StoredTextTree. Each iteration appends, untimed, files numbered down from 200000, so the
    // timed SortChildren must reverse them.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench");
    TreeListCtrl* tree = state.range(0) == 0
                             ? static_cast<TreeListCtrl*>(new WindowLikeTree(frame, wxID_ANY))
                             : new StoredTextTree(frame, wxID_ANY);
    for (auto _ : state) {
        state.PauseTiming();
        const wxTreeItemId root = tree->AddRoot("Zip Archive");
        for (size_t i = 200000; i > 0; --i)
            AppendFile(*tree, root, i);
        state.ResumeTiming();
        tree->SortChildren(root);
    }
    frame->Destroy();
}
BENCHMARK(BM_SortBigFolder)->ArgName("stored_text")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExpandBigFolder(benchmark::State& state) {
    Window window;
    // One folder holding 200000 files. Each iteration times Expand plus the repaint; the Collapse
    // that resets the state is excluded.
    Fill(*window.tree, 1, 200000);
    window.Settle();
    wxTreeItemIdValue cookie;
    const wxTreeItemId folder = window.tree->GetFirstChild(window.tree->GetRootItem(), cookie);
    for (auto _ : state) {
        window.tree->Expand(folder);
        window.Repaint();
        state.PauseTiming();
        window.tree->Collapse(folder);
        state.ResumeTiming();
    }
    // The folder row plus its 200000 children.
    state.counters["rows"] = 200001;
}
BENCHMARK(BM_ExpandBigFolder)->Unit(benchmark::kMillisecond);

// Builds a key-down event carrying only the key code and the control flag. It is sent straight to
// the main window's handler, where a keystroke on the tree would arrive.
void PressKey(Window& window, int code, bool control) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetControlDown(control);
    window.tree->GetMainWindow()->GetEventHandler()->ProcessEvent(event);
}

void BM_ScrollToEnd(benchmark::State& state) {
    Window window;
    Fill(*window.tree, 0, 1000000);
    window.Settle();
    // Starting at Home means each timed End jumps across all 1000000 rows. The return to Home and
    // its repaint run outside the timing.
    PressKey(window, WXK_HOME, false);
    for (auto _ : state) {
        PressKey(window, WXK_END, false);
        window.Repaint();
        state.PauseTiming();
        PressKey(window, WXK_HOME, false);
        window.Repaint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state) {
    Window window;
    Fill(*window.tree, 0, 1000000);
    window.Settle();
    for (auto _ : state) {
        // 'A' with control down is Ctrl+A. UnselectAll runs untimed between iterations, so each
        // pass selects starting from nothing.
        PressKey(window, 'A', true);
        window.Repaint();
        state.PauseTiming();
        window.tree->UnselectAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv) {
    // The benchmark library removes its own flags from argv before wxWidgets sees the rest.
    // wxEntryStart fails when no display is available.
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "cannot start wxWidgets (is a display available?)\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // Teardown runs in reverse order of start-up: the benchmark library first, then wxWidgets.
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
