// The fixture writer checked against independent readers: Python's zipfile (which verifies the
// CRC and, for traditional encryption, takes binary passwords) and 7-Zip (traditional and
// WinZip AES, printable passwords only). The encryption code paths are proven here with a
// printable password; the reader's tests then use the binary one through the same code.
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "support/external_tool.h"
#include "support/sample_archives.h"

#include <gtest/gtest.h>

#include <string>

using namespace zipfix;

namespace {

struct OracleCase {
    std::string name;
    ArchiveSpec spec;
    bool for_7z = true;
};

void PrintTo(const OracleCase& oracle_case, std::ostream* out) {
    *out << oracle_case.name;
}

EntrySpec locked(std::string_view name, Encryption encryption, uint16_t method, size_t length,
                 uint32_t seed) {
    EntrySpec entry = plain_entry(name, sample_content(length, seed), method);
    entry.encryption = encryption;
    entry.password = ascii_password();
    return entry;
}

std::vector<OracleCase> oracle_cases() {
    std::vector<OracleCase> cases;
    {
        ArchiveSpec spec;
        spec.entries = {plain_entry("stored.txt", sample_content(2000, 1), kStored),
                        plain_entry("deflated.txt", sample_content(70000, 2)),
                        plain_entry("empty", {}, kStored)};
        cases.push_back({"plain", spec});
    }
    {
        ArchiveSpec spec;
        spec.entries = {locked("stored", Encryption::traditional, kStored, 3000, 3),
                        locked("deflated", Encryption::traditional, kDeflated, 30000, 4)};
        EntrySpec descriptor = locked("descriptor", Encryption::traditional, kDeflated, 5000, 5);
        descriptor.data_descriptor = true;
        spec.entries.push_back(descriptor);
        cases.push_back({"traditional", spec});
    }
    for (uint8_t strength = 1; strength <= 3; ++strength) {
        for (uint16_t version = 1; version <= 2; ++version) {
            ArchiveSpec spec;
            // 5000 bytes stored: more than 256 keystream blocks, so the counter carries.
            for (uint16_t method : {kStored, kDeflated}) {
                EntrySpec entry =
                    locked(method == kStored ? "stored" : "deflated", Encryption::winzip_aes,
                           method, 5000, strength * 10 + version);
                entry.aes.strength = strength;
                entry.aes.vendor_version = version;
                spec.entries.push_back(entry);
            }
            cases.push_back(
                {"aes" + std::to_string(strength) + "_ae" + std::to_string(version), spec});
        }
    }
    {
        ArchiveSpec spec;
        EntrySpec entry = plain_entry("zip64", sample_content(4000, 6));
        entry.zip64 = {true, true, true, true, true};
        spec.entries = {plain_entry("before", sample_content(100, 7)), entry};
        spec.zip64_end = true;
        cases.push_back({"zip64", spec});
    }
    {
        ArchiveSpec spec;
        spec.entries = {plain_entry("entry", sample_content(3000, 8))};
        spec.comment = Bytes(65513, 'c');
        cases.push_back({"longest_comment", spec});
        spec.stub = Bytes(777, 0x90);
        cases.push_back({"stub", spec, false});
    }
    return cases;
}

bool has_aes(const ArchiveSpec& spec) {
    for (const auto& entry : spec.entries) {
        if (entry.encryption == Encryption::winzip_aes) {
            return true;
        }
    }
    return false;
}

// 7z reads every shape but a stub whose offsets were left unadjusted; zipfile has no AES.
std::vector<OracleCase> cases_for_7z() {
    std::vector<OracleCase> cases;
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
        if (!has_aes(c.spec)) {
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

class SevenZipOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(SevenZipOracle, ExtractsEveryEntryExactly) {
    if (!tool_available("7z")) {
        GTEST_SKIP() << "7z is not installed";
    }
    const ArchiveSpec& spec = GetParam().spec;
    const TempFile file(GetParam().name + ".zip", build_zip(spec));
    const Bytes ascii = ascii_password();
    const std::string password(ascii.begin(), ascii.end());
    EXPECT_TRUE(test_with_7z(file.path(), password));
    for (const auto& entry : spec.entries) {
        const std::string name(entry.name.begin(), entry.name.end());
        const ToolRun run = extract_with_7z(file.path(), password, name);
        EXPECT_EQ(run.exit_code, 0) << name;
        EXPECT_EQ(Bytes(run.output.begin(), run.output.end()), entry.content) << name;
    }
}

class ZipfileOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(ZipfileOracle, ReadsEveryEntryExactly) {
    const ArchiveSpec& spec = GetParam().spec;
    const TempFile file(GetParam().name + ".zip", build_zip(spec));
    const ZipfileListing listing = read_with_python_zipfile(file.path(), ascii_password());
    ASSERT_TRUE(listing.ok);
    ASSERT_EQ(listing.contents.size(), spec.entries.size());
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        EXPECT_EQ(listing.names[i], spec.entries[i].name);
        EXPECT_EQ(listing.contents[i], spec.entries[i].content) << i;
    }
}

const auto case_name = [](const auto& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Shapes, SevenZipOracle, ::testing::ValuesIn(cases_for_7z()), case_name);
INSTANTIATE_TEST_SUITE_P(Shapes, ZipfileOracle, ::testing::ValuesIn(cases_for_zipfile()),
                         case_name);

// The binary password (NUL and high bytes) through traditional encryption, judged by zipfile;
// and zipfile refusing a wrong password shows that the check byte is really verified.
TEST(FixtureOracleBinaryPassword, ZipfileReadsTheSampleArchivesWithTheBinaryPassword) {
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
    ArchiveSpec spec;
    EntrySpec entry = plain_entry("locked", sample_content(1000, 9));
    entry.encryption = Encryption::traditional;
    entry.password = binary_password();
    spec.entries = {entry};
    const TempFile file("locked.zip", build_zip(spec));
    const std::string& path = file.path();
    Bytes other = binary_password();
    other[17] = 0x01;
    EXPECT_FALSE(read_with_python_zipfile(path, other).ok);
    EXPECT_TRUE(read_with_python_zipfile(path, binary_password()).ok);
}

} // namespace
