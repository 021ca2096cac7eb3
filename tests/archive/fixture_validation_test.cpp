// The fixture writer checked against independent readers: Python's zipfile (which verifies the
// CRC and, for traditional encryption, takes binary passwords) and 7-Zip (traditional and
// WinZip AES, printable passwords only). The encryption code paths are proven here with a
// printable password; the reader's tests then use the binary one through the same code.
#include "tests/archive/fixtures/sample_data.h"
#include "tests/archive/fixtures/zip_writer.h"
#include "tests/archive/support/external_tool.h"
#include "tests/archive/support/sample_archives.h"

#include <gtest/gtest.h>

#include <string>

using namespace zipfix;

namespace {

// A named archive plan for the parameterised suites; for_7z false keeps a case out of the 7-Zip
// suite only, while the zipfile suite filters by AES entries instead, so a stub case still reaches
// zipfile.
struct OracleCase {
    std::string name;
    ArchivePlan plan;
    bool for_7z = true;
};

// Googletest calls this to print a parameter, so a failing case shows its name rather than a dump
// of the plan's bytes.
void PrintTo(const OracleCase& oracle_case, std::ostream* out) {
    *out << oracle_case.name;
}

// Sample content from the length and seed, with the encryption asked for and the printable
// password, the one both readers accept; AES settings are left to the caller.
EntryPlan locked(std::string_view name, Encryption encryption, uint16_t method, size_t length,
                 uint32_t seed) {
    EntryPlan entry = plain_entry(name, sample_content(length, seed), method);
    entry.encryption = encryption;
    entry.password = ascii_password();
    return entry;
}

// Builds every shape anew on each call, so each filter below moves entries out of its own copy.
std::vector<OracleCase> oracle_cases() {
    std::vector<OracleCase> cases;
    {
        ArchivePlan plan;
        // The empty entry checks that a zero-length stored entry survives both readers.
        plan.entries = {plain_entry("stored.txt", sample_content(2000, 1), kStored),
                        plain_entry("deflated.txt", sample_content(70000, 2)),
                        plain_entry("empty", {}, kStored)};
        cases.push_back({"plain", plan});
    }
    {
        ArchivePlan plan;
        plan.entries = {locked("stored", Encryption::traditional, kStored, 3000, 3),
                        locked("deflated", Encryption::traditional, kDeflated, 30000, 4)};
        // Same as the entries above but with a data descriptor, so the sizes and CRC follow the
        // entry's data.
        EntryPlan descriptor = locked("descriptor", Encryption::traditional, kDeflated, 5000, 5);
        descriptor.data_descriptor = true;
        plan.entries.push_back(descriptor);
        cases.push_back({"traditional", plan});
    }
    // Three strengths times two vendor versions give six cases, aes1_ae1 to aes3_ae2, each with
    // its own seed: strength 2 with version 1 gives seed 21.
    for (uint8_t strength = 1; strength <= 3; ++strength) {
        for (uint16_t version = 1; version <= 2; ++version) {
            ArchivePlan plan;
            // 5000 bytes stored: more than 256 keystream blocks, so the counter carries.
            for (uint16_t method : {kStored, kDeflated}) {
                EntryPlan entry =
                    locked(method == kStored ? "stored" : "deflated", Encryption::winzip_aes,
                           method, 5000, strength * 10 + version);
                entry.aes.strength = strength;
                entry.aes.vendor_version = version;
                plan.entries.push_back(entry);
            }
            cases.push_back(
                {"aes" + std::to_string(strength) + "_ae" + std::to_string(version), plan});
        }
    }
    {
        ArchivePlan plan;
        plan.entries = {plain_entry("bzip2", sample_content(30000, 9), kBzip2),
                        locked("bzip2-locked", Encryption::traditional, kBzip2, 20000, 10)};
        cases.push_back({"bzip2", plan});
        // The plan is reused: its entries are replaced by one AES bzip2 entry, so bzip2_aes1 and
        // bzip2_aes3 hold only that entry, while the bzip2 case already pushed keeps its own copy
        // of both.
        for (uint8_t strength : {1, 3}) {
            EntryPlan aes = locked("bzip2-aes", Encryption::winzip_aes, kBzip2, 20000, strength);
            aes.aes.strength = strength;
            plan.entries = {aes};
            cases.push_back({"bzip2_aes" + std::to_string(strength), plan});
        }
    }
    {
        ArchivePlan plan;
        EntryPlan entry = plain_entry("zip64", sample_content(4000, 6));
        // Every value in the entry's zip64 set is turned on, with a plain entry ahead of it in the
        // plan and ZIP64 end records asked for.
        entry.zip64 = {true, true, true, true, true};
        plan.entries = {plain_entry("before", sample_content(100, 7)), entry};
        plan.zip64_end = true;
        cases.push_back({"zip64", plan});
    }
    {
        ArchivePlan plan;
        plan.entries = {plain_entry("entry", sample_content(3000, 8))};
        plan.comment = Bytes(65513, 'c');
        cases.push_back({"longest_comment", plan});
        // The same plan, long comment included, with 777 bytes of 0x90 ahead of the archive, and
        // for_7z false.
        plan.stub = Bytes(777, 0x90);
        cases.push_back({"stub", plan, false});
    }
    return cases;
}

// True when any entry uses WinZip AES; such plans are kept from zipfile, which cannot decrypt
// them.
bool has_aes(const ArchivePlan& plan) {
    for (const auto& entry : plan.entries) {
        if (entry.encryption == Encryption::winzip_aes) {
            return true;
        }
    }
    return false;
}

// 7z reads every shape but a stub whose offsets were left unadjusted; zipfile has no AES.
std::vector<OracleCase> cases_for_7z() {
    std::vector<OracleCase> cases;
    // The range-for keeps the temporary vector alive for the whole loop, so moving cases out of it
    // is sound.
    for (auto& c : oracle_cases()) {
        if (c.for_7z) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

std::vector<OracleCase> cases_for_zipfile() {
    std::vector<OracleCase> cases;
    for (auto& c : oracle_cases()) {
        if (!has_aes(c.plan)) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

class SevenZipOracle : public ::testing::TestWithParam<OracleCase> {};

// 7z first tests the whole archive, then each entry is extracted by name and its output compared
// byte for byte with the planned content, the name attached to each failure.
TEST_P(SevenZipOracle, ExtractsEveryEntryExactly) {
    if (!tool_available("7z")) {
        GTEST_SKIP() << "7z is not installed";
    }
    const ArchivePlan& plan = GetParam().plan;
    const TempFile file(GetParam().name + ".zip", build_zip(plan));
    const Bytes ascii = ascii_password();
    // Text form of the printable password, the form 7z takes it in.
    const std::string password(ascii.begin(), ascii.end());
    EXPECT_TRUE(test_with_7z(file.path(), password));
    for (const auto& entry : plan.entries) {
        const std::string name(entry.name.begin(), entry.name.end());
        const ToolRun run = extract_with_7z(file.path(), password, name);
        EXPECT_EQ(run.exit_code, 0) << name;
        EXPECT_EQ(Bytes(run.output.begin(), run.output.end()), entry.content) << name;
    }
}

class ZipfileOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(ZipfileOracle, ReadsEveryEntryExactly) {
    const ArchivePlan& plan = GetParam().plan;
    const TempFile file(GetParam().name + ".zip", build_zip(plan));
    // Names and contents come back in archive order, which must match the plan's order for the
    // index comparison below.
    const ZipfileListing listing = read_with_python_zipfile(file.path(), ascii_password());
    ASSERT_TRUE(listing.ok);
    // Asserted before indexing, so a short listing stops the test instead of reading past its end.
    ASSERT_EQ(listing.contents.size(), plan.entries.size());
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        EXPECT_EQ(listing.names[i], plan.entries[i].name);
        EXPECT_EQ(listing.contents[i], plan.entries[i].content) << i;
    }
}

// Test names come from the case names, so each must be unique and made of letters, digits and
// underscores, as every name above is.
const auto case_name = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Shapes, SevenZipOracle, ::testing::ValuesIn(cases_for_7z()), case_name);
INSTANTIATE_TEST_SUITE_P(Shapes, ZipfileOracle, ::testing::ValuesIn(cases_for_zipfile()),
                         case_name);

// The binary password (NUL and high bytes) through traditional encryption, judged by zipfile;
// and zipfile refusing a wrong password shows that the check byte is really verified.
TEST(FixtureOracleBinaryPassword, ZipfileReadsTheSampleArchivesWithTheBinaryPassword) {
    // Every sample archive except the AES one, which zipfile cannot read, against its expected
    // contents.
    for (const auto& sample : sample_archives()) {
        if (sample.name == "winzip_aes") {
            continue;
        }
        SCOPED_TRACE(sample.name);
        const TempFile file(sample.name + ".zip", sample.archive);
        const ZipfileListing listing = read_with_python_zipfile(file.path(), binary_password());
        ASSERT_TRUE(listing.ok);
        EXPECT_EQ(listing.contents, sample.contents);
    }
}

TEST(FixtureOracleBinaryPassword, ZipfileRefusesTheTraditionalEntryUnderAnotherPassword) {
    ArchivePlan plan;
    // One traditional entry under the binary password.
    EntryPlan entry = plain_entry("locked", sample_content(1000, 9));
    entry.encryption = Encryption::traditional;
    entry.password = binary_password();
    plan.entries = {entry};
    const TempFile file("locked.zip", build_zip(plan));
    const std::string& path = file.path();
    // A copy with byte 17 set to 0x01; the password must be at least 18 bytes long and differ
    // there for this to be another password.
    Bytes other = binary_password();
    other[17] = 0x01;
    EXPECT_FALSE(read_with_python_zipfile(path, other).ok);
    // The same file then reads under the right password, so the refusal above comes from the
    // password alone.
    EXPECT_TRUE(read_with_python_zipfile(path, binary_password()).ok);
}

} // namespace
