// Every archive of the catalogues walked through an I/O table that turns hostile at each call in
// turn: from then on, or on that call only, reads come up short with the error flag set and
// seeks fail. The reader must not crash or leak, must close its stream, must answer with known
// codes, and must never report an entry as sound whose bytes differ from an undisturbed walk.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/defect_catalogue.h"
#include "tests/archive/support/memory_source.h"
#include "tests/archive/support/sample_archives.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FaultArchive {
    std::string name;
    zipfix::Bytes bytes;
};

void PrintTo(const FaultArchive& archive, std::ostream* out) {
    *out << archive.name;
}

std::vector<FaultArchive> fault_archives() {
    std::vector<FaultArchive> archives;
    for (auto& sample : sample_archives()) {
        archives.push_back({"sample_" + sample.name, std::move(sample.archive)});
    }
    for (auto& defect : defect_catalogue()) {
        archives.push_back({defect.name, std::move(defect.archive)});
    }
    return archives;
}

struct FaultMode {
    const char* name;
    bool only_that_call;
    bool seeks_only;
};

constexpr FaultMode kModes[] = {
    {"every call from then on", false, false},
    {"that call only", true, false},
    {"seeks from then on", false, true},
};

// Enough fault positions to reach every stage of the walk without making the run slow.
constexpr uint64_t kMaxPositions = 400;

class HostileIo : public ::testing::TestWithParam<FaultArchive> {};

TEST_P(HostileIo, NoCrashNoLeakAndNoFalseSuccess) {
    const zipfix::Bytes password = zipfix::binary_password();
    MemorySource clean_source(GetParam().bytes);
    const WalkResult clean = walk_archive(clean_source.table(), password);
    const uint64_t calls = clean_source.calls();
    const uint64_t step = calls / kMaxPositions + 1;

    for (const FaultMode& mode : kModes) {
        for (uint64_t at = 0; at <= calls; at += step) {
            SCOPED_TRACE(std::string(mode.name) + ", call " + std::to_string(at));
            MemorySource source(GetParam().bytes, 0,
                                SourceFaults{at, mode.only_that_call, mode.seeks_only});
            const WalkResult result = walk_archive(source.table(), password);
            if (at == 0 && !mode.only_that_call && !mode.seeks_only) {
                EXPECT_EQ(result.stage, Stage::archive_open) << "the faults must bite";
            }
            EXPECT_TRUE(result.codes_sane) << result.stage << " " << result.code;
            EXPECT_EQ(source.open_streams(), 0);
            ASSERT_LE(result.contents.size(), clean.contents.size());
            for (size_t i = 0; i < result.contents.size(); ++i) {
                EXPECT_TRUE(result.contents[i] == clean.contents[i])
                    << "entry " << i << " passed with other bytes";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileIo, ::testing::ValuesIn(fault_archives()),
                         [](const auto& info) { return info.param.name; });

} // namespace
