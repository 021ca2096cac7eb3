// The listing pass into the archive tree: whole archives of 1,000,000 entries in 1,000 folders
// and of 200,000 entries in one folder, and the tree alone for one growing folder, which must
// grow linearly. Archives are generated into $LISTING_BENCH_DIR (default: the temp directory).
#include "archive/archive.h"
#include "bench/listing/listing_archive_writer.h"
#include "browse/archive_tree.h"
#include "browse/listing_pass.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Records a failure without printing, so the loop can skip the run afterwards.
class IgnoringReporter : public ListingFailureReporter {
public:
    void ReportListingFailure(const PassFailure&) override { failed = true; }
    bool failed = false;
};

// The path depends on shape and count, under LISTING_BENCH_DIR or /tmp.
std::string BenchArchive(ListingShape shape, uint32_t count) {
    const char* dir = std::getenv("LISTING_BENCH_DIR");
    const std::string path =
        std::string(dir ? dir : "/tmp") + "/listing-" +
        (shape == ListingShape::manyFolders ? "many-folders-" : "one-folder-") +
        std::to_string(count) + ".zip";
    struct stat existing;
    // The archive is generated only when stat finds no file, so later runs reuse it unchecked. A
    // failed write ends the process, since no benchmark can run without it.
    if (stat(path.c_str(), &existing) != 0 && !WriteListingArchive(path, shape, count)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

void ListWholeArchive(benchmark::State& state, ListingShape shape, uint32_t count) {
    const std::string path = BenchArchive(shape, count);
    // Each iteration opens, lists, closes and orders, so opening and closing are timed with the
    // listing.
    for (auto _ : state) {
        archive_handle* archive = archive_open(path.c_str());
        if (archive == nullptr) {
            state.SkipWithError("cannot open the archive");
            return;
        }
        ArchiveTree tree;
        IgnoringReporter reporter;
        ListArchiveEntries(archive, tree, reporter);
        archive_close(archive);
        tree.Order();
        // Any reported failure, or fewer nodes than entries, skips the benchmark.
        if (reporter.failed || tree.NodeCount() < count) {
            state.SkipWithError("listing failed");
            return;
        }
        benchmark::DoNotOptimize(tree.NodeCount());
    }
    // Items are entries, so the reported rate is entries per second.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ListingPass_MillionEntriesInThousandFolders(benchmark::State& state) {
    ListWholeArchive(state, ListingShape::manyFolders, 1000000);
}
BENCHMARK(BM_ListingPass_MillionEntriesInThousandFolders)->Unit(benchmark::kMillisecond);

void BM_ListingPass_200kEntriesInOneFolder(benchmark::State& state) {
    ListWholeArchive(state, ListingShape::oneFolder, 200000);
}
BENCHMARK(BM_ListingPass_200kEntriesInOneFolder)->Unit(benchmark::kMillisecond);

// Insertion and ordering alone, for one folder of n files: linear in n (the complexity fit).
void BM_TreeOneFolder(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<std::string> paths;
    paths.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Names are scrambled by the same multiplication by 7919 modulo count, built outside the
        // timed loop.
        paths.push_back("folder/file" + std::to_string((uint64_t{i} * 7919) % count) + ".dat");
    }
    archive_entry_info info{};
    for (auto _ : state) {
        ArchiveTree tree;
        for (const std::string& path : paths) {
            tree.InsertEntryPath(path, info);
        }
        tree.Order();
        benchmark::DoNotOptimize(tree.NodeCount());
    }
    // With Complexity(), the library fits time against n over 25000 to 400000, doubling each step.
    state.SetComplexityN(count);
}
BENCHMARK(BM_TreeOneFolder)
    ->RangeMultiplier(2)
    ->Range(25000, 400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
