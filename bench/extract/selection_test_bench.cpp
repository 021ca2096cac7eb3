// The selection test over every entry path of a synthetic archive (root/dNNN/fNNNNN.txt), with
// the selection the pass would get from one folder, from every item, and from every file item.
// The cost per entry should not grow with the size of the selection.
#include "extract/selection_collection.h"
#include "extract/selection_set.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<wxString> EntryPaths(int count) {
    std::vector<wxString> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.push_back(wxString::Format("root/d%03d/f%06d.txt", i / 100, i));
    return paths;
}

enum Selection { oneFolder, everyNode, everyFile };

std::vector<SelectedItem> Select(const std::vector<wxString>& paths, Selection selection) {
    std::vector<SelectedItem> items;
    if (selection == oneFolder)
        return {SelectedItem{"root", true}};
    if (selection == everyNode) {
        items.push_back(SelectedItem{"root", true});
        for (size_t i = 0; i < paths.size(); i += 100)
            items.push_back(SelectedItem{paths[i].BeforeLast('/'), true});
    }
    for (const wxString& path : paths)
        items.push_back(SelectedItem{path, false});
    return items;
}

void SelectionTest(benchmark::State& state) {
    const std::vector<wxString> paths = EntryPaths(static_cast<int>(state.range(0)));
    const std::vector<SelectedItem> items = Select(paths, Selection(state.range(1)));
    // The pass matches entry paths in their own form, UTF-8.
    std::vector<std::string> entryPaths;
    for (const wxString& path : paths)
        entryPaths.push_back(path.utf8_string());
    for (auto _ : state) {
        // The window hands over the items it has just built; their copy is not the test's cost.
        state.PauseTiming();
        std::vector<SelectedItem> handedOver = items;
        state.ResumeTiming();
        wxArrayString folders;
        wxArrayString files;
        CollectSelectionPaths(std::move(handedOver), folders, files);
        const SelectionSet selection(folders, files);
        size_t matched = 0;
        for (const std::string& path : entryPaths)
            matched += selection.Matches(path);
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(paths.size()));
}

BENCHMARK(SelectionTest)
    ->ArgNames({"entries", "selection"})
    ->ArgsProduct({{1000, 20000, 200000}, {oneFolder, everyNode, everyFile}})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
