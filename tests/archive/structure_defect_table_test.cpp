// One table over many one-defect archives: each must stop the walk at the named stage with the
// named code, never crash, and never pass for sound. A negative control first shows that the
// walk accepts the sound archives, so a refusal in the table is the defect's doing.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/support/archive_walk.h"
#include "tests/archive/support/defect_catalogue.h"
#include "tests/archive/support/memory_source.h"
#include "tests/archive/support/sample_archives.h"

#include <gtest/gtest.h>

void PrintTo(const DefectCase& defect, std::ostream* out) {
    *out << defect.name;
}

namespace {

TEST(DefectTableControl, SoundArchivesWalkToTheEndWithTheirContents) {
    for (const auto& sample : sample_archives()) {
        SCOPED_TRACE(sample.name);
        MemorySource source(sample.archive);
        const WalkResult result = walk_archive(source.table(), zipfix::binary_password());
        EXPECT_EQ(result.stage, Stage::done)
            << "code " << result.code << " at entry " << result.entry;
        EXPECT_EQ(result.contents, sample.contents);
        EXPECT_EQ(source.open_streams(), 0);
    }
}

class DefectTable : public ::testing::TestWithParam<DefectCase> {};

TEST_P(DefectTable, StopsAtTheNamedStageWithTheNamedCode) {
    const DefectCase& defect = GetParam();
    MemorySource source(defect.archive, 0, defect.faults);
    const WalkResult result = walk_archive(source.table(), zipfix::binary_password());
    EXPECT_EQ(result.stage, defect.stage) << "code " << result.code << " at entry " << result.entry;
    if (defect.stage != Stage::archive_open && defect.stage != Stage::done) {
        if (defect.code == kAnyNegative) {
            EXPECT_LT(result.code, 0);
        } else {
            EXPECT_EQ(result.code, defect.code);
        }
    }
    EXPECT_TRUE(result.codes_sane);
    EXPECT_EQ(source.open_streams(), 0) << "the archive's stream was left open";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DefectTable, ::testing::ValuesIn(defect_catalogue()),
                         [](const auto& info) { return info.param.name; });

} // namespace
