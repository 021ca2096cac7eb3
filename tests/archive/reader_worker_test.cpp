// The reading with the handle's worker against the reading on the caller's thread alone. For
// every encryption, method and size around the fetch block and the pass's piece, intact and
// damaged in every way the reader tells apart, both give the same open result, the same result
// and bytes from every call and the same close result; intact entries give back exactly what
// was stored. Then the keys derived ahead, and the worker's thread: gone with the handle, and
// not needed when none can be started.
#include "fixtures/sample_data.h"
#include "fixtures/zip_writer.h"
#include "support/memory_archive.h"
#include "support/memory_source.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

using namespace zipfix;

namespace {

constexpr uint32_t kPassPiece = 256 * 1024;
constexpr uint32_t kSmallPiece = 8192;

// Handles opened while this lives keep to the caller's thread, or use their worker for every
// entry, whatever the test command set.
class ReaderThreads {
public:
    explicit ReaderThreads(bool worker) {
        if (const char* setting = std::getenv(kVariable))
            m_saved = setting;
        setenv(kVariable, worker ? "2" : "1", 1);
    }
    ~ReaderThreads() {
        if (m_saved)
            setenv(kVariable, m_saved->c_str(), 1);
        else
            unsetenv(kVariable);
    }
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;

private:
    static constexpr const char* kVariable = "SEQUESTOR_READER_THREADS";
    std::optional<std::string> m_saved;
};

// The threads of this process. A thread is started and joined first, so that threads a runtime
// starts beside the first one (a sanitizer's helper) are there before the count.
size_t ThreadCount() {
    static const bool helpers_started = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)helpers_started;
    size_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

struct Shape {
    const char* name;
    Encryption encryption;
    uint8_t strength;
    uint16_t method;
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

const Shape kShapes[] = {
    {"PlainStored", Encryption::none, 0, kStored},
    {"PlainDeflate", Encryption::none, 0, kDeflated},
    {"PlainBzip2", Encryption::none, 0, kBzip2},
    {"TraditionalStored", Encryption::traditional, 0, kStored},
    {"TraditionalDeflate", Encryption::traditional, 0, kDeflated},
    {"TraditionalBzip2", Encryption::traditional, 0, kBzip2},
    {"Aes128Stored", Encryption::winzip_aes, 1, kStored},
    {"Aes256Stored", Encryption::winzip_aes, 3, kStored},
    {"Aes128Deflate", Encryption::winzip_aes, 1, kDeflated},
    {"Aes256Deflate", Encryption::winzip_aes, 3, kDeflated},
    {"Aes256Bzip2", Encryption::winzip_aes, 3, kBzip2},
};

// Around the 16 KiB fetch block and the pass's 256 KiB piece, and several pieces long.
const size_t kSizes[] = {0, 1, 16383, 16384, 16385, 262143, 262144, 262145, 700001};
// The damaged entries: a block and a bit, and more than a piece.
const size_t kDamagedSizes[] = {16385, 300001};

enum class Damage {
    none,
    flipped_byte,     // a byte in the middle of the stored data
    cut_short,        // the sizes claim less data than the stream needs
    no_data,          // the sizes claim no data at all
    wrong_password,   // one bit of it
    bad_sector,       // an unreadable stretch in the middle of the data
    read_fails_once,  // the second fetch fails, the one after it works
    reads_fail_after, // every call from the second fetch on fails
    read_in_part,     // two pieces read, then the entry closed
};

const std::pair<Damage, const char*> kDamages[] = {
    {Damage::flipped_byte, "flipped byte"},
    {Damage::cut_short, "cut short"},
    {Damage::no_data, "no data"},
    {Damage::wrong_password, "wrong password"},
    {Damage::bad_sector, "bad sector"},
    {Damage::read_fails_once, "read fails once"},
    {Damage::reads_fail_after, "reads fail after"},
    {Damage::read_in_part, "read in part"},
};

struct Trace {
    int open = 0;
    std::vector<int> results;
    Bytes bytes;
    int close = 0;
    uint64_t faults = 0;
};

bool operator==(const Trace& a, const Trace& b) {
    return std::tie(a.open, a.results, a.bytes, a.close, a.faults) ==
           std::tie(b.open, b.results, b.bytes, b.close, b.faults);
}

void PrintTo(const Trace& t, std::ostream* out) {
    *out << "open " << t.open << ", " << t.results.size() << " reads, " << t.bytes.size()
         << " bytes, close " << t.close << ", faults " << t.faults;
}

// The archive of one entry, damaged as asked. Only one offset is needed below: where the entry
// data starts in the file.
struct Fixture {
    Bytes archive;
    bool encrypted = false;
    Bytes content;
    size_t data_start = 0;
    size_t data_length = 0;
};

// Only a flipped byte and the short sizes are in the archive itself.
Fixture Build(const Shape& shape, size_t size, Damage damage = Damage::none) {
    Fixture fixture;
    fixture.encrypted = shape.encryption != Encryption::none;
    fixture.content = sample_content(size, static_cast<uint32_t>(size) + shape.method);
    EntryPlan entry = plain_entry("entry.bin", fixture.content, shape.method);
    entry.encryption = shape.encryption;
    entry.password = binary_password();
    if (shape.encryption == Encryption::winzip_aes)
        entry.aes.strength = shape.strength;
    size_t* data_start = &fixture.data_start;
    size_t* data_length = &fixture.data_length;
    entry.edit_local = [=](LocalRecord& record) {
        *data_start = 30 + record.header.name.size() + record.header.extra.size();
        *data_length = record.data.size();
        if (damage == Damage::flipped_byte && !record.data.empty())
            record.data[record.data.size() / 2] ^= 0x10;
        if (damage == Damage::cut_short && record.data.size() > 40)
            record.header.compressed_size -= static_cast<uint32_t>(record.data.size() / 3);
        if (damage == Damage::no_data)
            record.header.compressed_size = 0;
    };
    entry.edit_central = [=](CentralHeader& header) {
        if (damage == Damage::cut_short && header.compressed_size > 40)
            header.compressed_size -= header.compressed_size / 3;
        if (damage == Damage::no_data)
            header.compressed_size = 0;
    };
    ArchivePlan plan;
    plan.entries = {entry, plain_entry("after.txt", bytes_of("after"))};
    fixture.archive = build_zip(plan);
    return fixture;
}

SourceFaults FaultsFor(Damage damage, const Fixture& fixture, uint64_t calls_before_reading) {
    SourceFaults faults;
    // Each fetch is a seek and a read: call 2 and 3 after the open are the second fetch.
    if (damage == Damage::read_fails_once || damage == Damage::reads_fail_after) {
        faults.fail_at_call = calls_before_reading + 3;
        faults.only_that_call = damage == Damage::read_fails_once;
    }
    if (damage == Damage::bad_sector) {
        faults.unreadable_from = fixture.data_start + fixture.data_length / 2;
        faults.unreadable_to = faults.unreadable_from + 100;
    }
    return faults;
}

// Opens the first entry of `fixture` and reads it to its end in `pieces` (cycled), or for two
// pieces when it is to be read in part; `calls_before_reading` receives the I/O calls made
// until the entry was open.
Trace Read(const Fixture& fixture, Damage damage, bool worker, const std::vector<uint32_t>& pieces,
           uint64_t* calls_before_reading = nullptr) {
    uint64_t before = 0;
    if (damage == Damage::read_fails_once || damage == Damage::reads_fail_after) {
        // A first reading without faults tells where they belong.
        Read(fixture, Damage::none, false, pieces, &before);
    }
    const ReaderThreads threads(worker);
    MemorySource source(fixture.archive, 0, FaultsFor(damage, fixture, before));
    const archive_io_table table = source.table();
    archive_handle* archive = archive_open_io("memory.zip", &table);
    EXPECT_NE(archive, nullptr);
    if (archive == nullptr)
        return {};
    // The small entry after it first: the worker is then already there, waiting for work.
    uint8_t small[16];
    EXPECT_EQ(archive_next_entry(archive), ARCHIVE_OK);
    EXPECT_EQ(archive_open_entry(archive, nullptr, 0), ARCHIVE_OK);
    EXPECT_EQ(archive_read_entry(archive, small, sizeof small), 5);
    EXPECT_EQ(archive_close_entry(archive), ARCHIVE_OK);
    EXPECT_EQ(archive_first_entry(archive), ARCHIVE_OK);
    Bytes password = binary_password();
    if (damage == Damage::wrong_password)
        password[7] ^= 0x01;
    Trace trace;
    trace.open = archive_open_entry(archive, fixture.encrypted ? password.data() : nullptr,
                                    static_cast<int>(password.size()));
    if (calls_before_reading != nullptr)
        *calls_before_reading = source.calls();
    if (trace.open == ARCHIVE_OK) {
        std::vector<uint8_t> buffer(*std::max_element(pieces.begin(), pieces.end()));
        const size_t calls = damage == Damage::read_in_part ? 2 : SIZE_MAX;
        for (size_t call = 0; call < calls; ++call) {
            const int got =
                archive_read_entry(archive, buffer.data(), pieces[call % pieces.size()]);
            trace.results.push_back(got);
            if (got <= 0)
                break;
            trace.bytes.insert(trace.bytes.end(), buffer.begin(), buffer.begin() + got);
        }
        trace.close = archive_close_entry(archive);
    }
    trace.faults = source.faults();
    archive_close(archive);
    return trace;
}

class SameAsOneThread : public testing::TestWithParam<Shape> {};

TEST_P(SameAsOneThread, IntactEntriesInPiecesOfOneLength) {
    const Shape& shape = GetParam();
    for (const size_t size : kSizes) {
        const Fixture fixture = Build(shape, size);
        for (const uint32_t piece : {kPassPiece, kSmallPiece}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", piece " + std::to_string(piece));
            const Trace alone = Read(fixture, Damage::none, false, {piece});
            EXPECT_EQ(alone.bytes, fixture.content);
            EXPECT_EQ(alone.close, ARCHIVE_OK);
            EXPECT_EQ(Read(fixture, Damage::none, true, {piece}), alone);
        }
    }
}

TEST_P(SameAsOneThread, DamagedEntries) {
    const Shape& shape = GetParam();
    for (const size_t size : kDamagedSizes) {
        const Fixture intact = Build(shape, size);
        for (const auto& [damage, name] : kDamages) {
            if (damage == Damage::wrong_password && shape.encryption == Encryption::none)
                continue;
            SCOPED_TRACE("size " + std::to_string(size) + ", " + name);
            const bool in_archive = damage == Damage::flipped_byte || damage == Damage::cut_short ||
                                    damage == Damage::no_data;
            const Fixture fixture = in_archive ? Build(shape, size, damage) : intact;
            const Trace alone = Read(fixture, damage, false, {kPassPiece});
            EXPECT_EQ(Read(fixture, damage, true, {kPassPiece}), alone);
        }
    }
}

// Pieces whose length changes from call to call: the same bytes and the same end, though a
// failure may come a call later.
TEST_P(SameAsOneThread, PiecesOfChangingLength) {
    const Shape& shape = GetParam();
    const std::vector<uint32_t> pieces = {kPassPiece, 1, 70000, kSmallPiece, 300001};
    for (const Damage damage : {Damage::none, Damage::flipped_byte}) {
        SCOPED_TRACE(damage == Damage::none ? "intact" : "flipped byte");
        const Fixture fixture = Build(shape, 300001, damage);
        const Trace alone = Read(fixture, damage, false, pieces);
        const Trace worker = Read(fixture, damage, true, pieces);
        EXPECT_EQ(worker.open, alone.open);
        EXPECT_EQ(worker.results.back(), alone.results.back());
        EXPECT_EQ(worker.close, alone.close);
        const size_t common = std::min(worker.bytes.size(), alone.bytes.size());
        EXPECT_TRUE(
            std::equal(worker.bytes.begin(), worker.bytes.begin() + common, alone.bytes.begin()));
        if (damage == Damage::none) {
            EXPECT_EQ(worker.bytes, fixture.content);
        }
    }
}

// An AES entry whose stream holds more than its header declares: after the declared end, each
// further read takes one more byte of the stream in, so a caller that reads on long enough has
// every encrypted byte authenticated and the entry passes its check. The worker has fetched and
// decrypted ahead by then; its blocks must be taken back for this to come out the same.
TEST(SameAsOneThreadAfterTheEnd, ReadingOnTakesInTheRestOfTheStream) {
    const Bytes content = noise(300000, 5);
    const uint32_t declared = 250000;
    EntryPlan entry = plain_entry("more.bin", content, kDeflated);
    entry.encryption = Encryption::winzip_aes;
    entry.password = binary_password();
    entry.edit_local = [&](LocalRecord& record) { record.header.uncompressed_size = declared; };
    entry.edit_central = [&](CentralHeader& header) { header.uncompressed_size = declared; };
    ArchivePlan plan;
    plan.entries = {entry};
    const Bytes bytes = build_zip(plan);
    for (const bool worker : {false, true}) {
        SCOPED_TRACE(worker ? "worker" : "one thread");
        const ReaderThreads threads(worker);
        MemoryArchive archive(bytes);
        ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
        const EntryRead read = read_to_end(archive.handle(), kPassPiece);
        EXPECT_EQ(read.last, 0);
        EXPECT_EQ(read.bytes, Bytes(content.begin(), content.begin() + declared));
        uint8_t byte = 0;
        for (size_t call = 0; call < content.size() - declared; ++call)
            ASSERT_EQ(archive_read_entry(archive.handle(), &byte, 1), 0);
        EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SameAsOneThread, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                             return std::string(info.param.name);
                         });

// What the caller does with each entry of the walk.
enum class Opening { right_password, skipped, wrong_password, no_password };

struct EntryTrace {
    int open = 0;
    Bytes bytes;
    int close = 0;
};

bool operator==(const EntryTrace& a, const EntryTrace& b) {
    return std::tie(a.open, a.bytes, a.close) == std::tie(b.open, b.bytes, b.close);
}

void PrintTo(const EntryTrace& t, std::ostream* out) {
    *out << "open " << t.open << ", " << t.bytes.size() << " bytes, close " << t.close;
}

EntryPlan SmallEntry(int index, Encryption encryption, uint8_t strength,
                     std::optional<Bytes> salt = {}) {
    EntryPlan entry = plain_entry("e" + std::to_string(index),
                                  sample_content(300 + 97 * index, index), kDeflated);
    entry.encryption = encryption;
    entry.password = binary_password();
    entry.aes.strength = strength;
    entry.aes.salt = salt;
    return entry;
}

// Walks the archive opening its entries as `openings` says, with the keys derived ahead for
// `ahead_password` when it is given.
std::vector<EntryTrace> Walk(const Bytes& bytes, const std::vector<Opening>& openings, bool worker,
                             const Bytes* ahead_password) {
    const ReaderThreads threads(worker);
    MemoryArchive archive(bytes);
    EXPECT_NE(archive.handle(), nullptr);
    if (ahead_password != nullptr) {
        EXPECT_EQ(archive_derive_keys_ahead(archive.handle(), ahead_password->data(),
                                            static_cast<int>(ahead_password->size())),
                  ARCHIVE_OK);
    }
    Bytes wrong = binary_password();
    wrong[0] ^= 0x80;
    std::vector<EntryTrace> traces;
    for (size_t i = 0; i < openings.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(archive_next_entry(archive.handle()), ARCHIVE_OK);
        }
        EntryTrace trace;
        switch (openings[i]) {
        case Opening::skipped:
            traces.push_back(trace);
            continue;
        case Opening::right_password:
            trace.open = archive.open_entry(binary_password());
            break;
        case Opening::wrong_password:
            trace.open = archive.open_entry(wrong);
            break;
        case Opening::no_password:
            trace.open = archive.open_entry({}, false);
            break;
        }
        if (trace.open == ARCHIVE_OK) {
            const EntryRead read = read_to_end(archive.handle(), kSmallPiece);
            trace.bytes = read.bytes;
            trace.close = archive_close_entry(archive.handle());
        }
        traces.push_back(trace);
    }
    return traces;
}

// Small AES entries of every strength among others, one sharing another's salt and one its first
// half at a lower strength, opened in turn, passed over, or opened with another password or none.
struct KeysAheadFixture {
    Bytes archive;
    std::vector<Opening> openings;
};

KeysAheadFixture MixedSmallEntries() {
    const Bytes shared = noise(16, 4);
    const Bytes shared_half(shared.begin(), shared.begin() + 8);
    ArchivePlan plan;
    plan.entries = {SmallEntry(0, Encryption::winzip_aes, 3),
                    SmallEntry(1, Encryption::winzip_aes, 1),
                    SmallEntry(2, Encryption::traditional, 0),
                    SmallEntry(3, Encryption::winzip_aes, 2),
                    SmallEntry(4, Encryption::winzip_aes, 3, shared),
                    SmallEntry(5, Encryption::winzip_aes, 3),
                    SmallEntry(6, Encryption::none, 0),
                    SmallEntry(7, Encryption::winzip_aes, 3),
                    SmallEntry(8, Encryption::winzip_aes, 3, shared),
                    SmallEntry(9, Encryption::winzip_aes, 1),
                    SmallEntry(10, Encryption::winzip_aes, 3),
                    SmallEntry(11, Encryption::winzip_aes, 1, shared_half),
                    SmallEntry(12, Encryption::winzip_aes, 3)};
    using O = Opening;
    return {build_zip(plan),
            {O::right_password, O::right_password, O::right_password, O::skipped, O::right_password,
             O::wrong_password, O::right_password, O::skipped, O::right_password, O::no_password,
             O::right_password, O::right_password, O::right_password}};
}

TEST(KeysAhead, OpeningsGiveWhatTheyGiveWithout) {
    const KeysAheadFixture fixture = MixedSmallEntries();
    const std::vector<EntryTrace> alone = Walk(fixture.archive, fixture.openings, false, nullptr);
    for (size_t i = 0; i < alone.size(); ++i) {
        if (fixture.openings[i] == Opening::right_password) {
            EXPECT_EQ(alone[i].open, ARCHIVE_OK) << i;
            EXPECT_EQ(alone[i].close, ARCHIVE_OK) << i;
        }
    }
    const Bytes password = binary_password();
    EXPECT_EQ(Walk(fixture.archive, fixture.openings, true, &password), alone);
    // Keys derived ahead with another password are never taken for this one.
    Bytes other = password;
    other[63] ^= 0x01;
    EXPECT_EQ(Walk(fixture.archive, fixture.openings, true, &other), alone);
}

TEST(KeysAhead, CallerMistakesAndTheEnd) {
    const KeysAheadFixture fixture = MixedSmallEntries();
    const ReaderThreads threads(true);
    MemoryArchive archive(fixture.archive);
    const Bytes password = binary_password();
    EXPECT_EQ(archive_derive_keys_ahead(nullptr, password.data(), 64), ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_derive_keys_ahead(archive.handle(), password.data(), -1),
              ARCHIVE_PARAM_ERROR);
    EXPECT_EQ(archive_derive_keys_ahead(archive.handle(), password.data(), 64), ARCHIVE_OK);
    EXPECT_EQ(archive_derive_keys_ahead(archive.handle(), nullptr, 0), ARCHIVE_OK);
    EXPECT_EQ(archive.open_entry(password), ARCHIVE_OK);
    EXPECT_EQ(read_to_end(archive.handle(), kSmallPiece).bytes, sample_content(300, 0));
    EXPECT_EQ(archive_close_entry(archive.handle()), ARCHIVE_OK);
}

// Salts are told apart with their strength: an 8-byte salt that begins a 16-byte one derives
// other keys. Entry 5's keys are derived ahead while entry 2 is read, and wait, done, beside
// those of entry 3, whose salt is the first half of entry 5's.
TEST(KeysAhead, SaltsOfAnotherStrengthAreOtherSalts) {
    const Bytes salt = noise(16, 9);
    const auto entry = [](int index, uint8_t strength, size_t size, std::optional<Bytes> salt) {
        EntryPlan plan = SmallEntry(index, Encryption::winzip_aes, strength, salt);
        plan.content = sample_content(size, index);
        plan.method = kStored;
        return plan;
    };
    ArchivePlan plan;
    plan.entries = {
        entry(0, 3, 2000000, {}), entry(1, 3, 100, {}),
        entry(2, 3, 2000000, {}), entry(3, 1, 100, Bytes(salt.begin(), salt.begin() + 8)),
        entry(4, 3, 100, {}),     entry(5, 3, 100, salt)};
    const Bytes bytes = build_zip(plan);
    const std::vector<Opening> all(plan.entries.size(), Opening::right_password);
    const std::vector<EntryTrace> alone = Walk(bytes, all, false, nullptr);
    for (const EntryTrace& trace : alone)
        EXPECT_EQ(trace.close, ARCHIVE_OK);
    const Bytes password = binary_password();
    EXPECT_EQ(Walk(bytes, all, true, &password), alone);
}

// A stored traditional entry, a stored AES entry and a deflated one, each with work for the
// worker.
Bytes LargeEntries() {
    const std::pair<Encryption, uint16_t> kinds[] = {{Encryption::traditional, kStored},
                                                     {Encryption::winzip_aes, kStored},
                                                     {Encryption::winzip_aes, kDeflated}};
    ArchivePlan plan;
    for (const auto& [encryption, method] : kinds) {
        const auto index = static_cast<uint32_t>(plan.entries.size());
        EntryPlan entry =
            plain_entry("large" + std::to_string(index), sample_content(1 << 20, index), method);
        entry.encryption = encryption;
        entry.password = binary_password();
        plan.entries.push_back(entry);
    }
    return build_zip(plan);
}

constexpr int kLargeEntries = 3;

TEST(Worker, IsJoinedWhenTheHandleCloses) {
    const size_t before = ThreadCount();
    {
        const ReaderThreads threads(true);
        MemoryArchive archive(LargeEntries());
        const Bytes password = binary_password();
        ASSERT_EQ(archive_derive_keys_ahead(archive.handle(), password.data(), 64), ARCHIVE_OK);
        std::vector<uint8_t> piece(kPassPiece);
        for (int entry = 0; entry < kLargeEntries; ++entry) {
            ASSERT_EQ(archive.open_entry(password), ARCHIVE_OK);
            EXPECT_EQ(archive_read_entry(archive.handle(), piece.data(), kPassPiece), kPassPiece);
            EXPECT_EQ(ThreadCount(), before + 1);
            EXPECT_EQ(archive_next_entry(archive.handle()),
                      entry + 1 < kLargeEntries ? ARCHIVE_OK : ARCHIVE_END_OF_LIST);
        }
        // The last entry stays open: closing the handle ends it and the worker's part of it.
    }
    EXPECT_EQ(ThreadCount(), before);
}

// The signals blocked in the thread named `name`, from its status; empty when there is none.
std::optional<uint64_t> BlockedSignalsOf(const std::string& name) {
    std::optional<uint64_t> blocked;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr) {
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string line;
        if (!std::getline(comm, line) || line != name)
            continue;
        std::ifstream status(task + "/status");
        while (std::getline(status, line)) {
            if (line.rfind("SigBlk:", 0) == 0)
                blocked = std::stoull(line.substr(7), nullptr, 16);
        }
    }
    if (tasks != nullptr)
        closedir(tasks);
    return blocked;
}

// A Ctrl+C is handled on the caller's thread, as it was before the reader had one of its own.
TEST(Worker, LeavesSignalsToTheCallersThreads) {
    const ReaderThreads threads(true);
    MemoryArchive archive(LargeEntries());
    ASSERT_EQ(archive.open_entry(binary_password()), ARCHIVE_OK);
    std::vector<uint8_t> piece(kPassPiece);
    ASSERT_EQ(archive_read_entry(archive.handle(), piece.data(), kPassPiece), kPassPiece);
    // The worker names itself once it runs, which may be a little after the read returns.
    std::optional<uint64_t> blocked = BlockedSignalsOf("archive-worker");
    for (int wait = 0; !blocked.has_value() && wait < 1000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocked = BlockedSignalsOf("archive-worker");
    }
    ASSERT_TRUE(blocked.has_value());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        EXPECT_NE(*blocked & (uint64_t{1} << (signal - 1)), 0u) << signal;
    sigset_t own;
    pthread_sigmask(SIG_BLOCK, nullptr, &own);
    EXPECT_EQ(sigismember(&own, SIGINT), 0);
}

// Threads whose stacks cannot be had: no thread starts, and the handle reads on the caller's.
class NoThreadCanStart {
public:
    NoThreadCanStart() {
        pthread_getattr_default_np(&m_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t{1} << 46);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~NoThreadCanStart() {
        pthread_setattr_default_np(&m_saved);
        pthread_attr_destroy(&m_saved);
    }
    NoThreadCanStart(const NoThreadCanStart&) = delete;
    NoThreadCanStart& operator=(const NoThreadCanStart&) = delete;

private:
    pthread_attr_t m_saved;
};

TEST(Worker, WithoutAThreadTheCallersThreadDoesItAll) {
    const Bytes archive = LargeEntries();
    const std::vector<Opening> all(kLargeEntries, Opening::right_password);
    const std::vector<EntryTrace> alone = Walk(archive, all, false, nullptr);
    const size_t before = ThreadCount();
    const NoThreadCanStart refused;
    const Bytes password = binary_password();
    EXPECT_EQ(Walk(archive, all, true, &password), alone);
    EXPECT_EQ(ThreadCount(), before);
}

} // namespace
