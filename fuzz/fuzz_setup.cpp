// Layout of the setup bytes:
//   0     bit 7: only the 32-bit slots; bits 0-6: hole in steps of 64 MiB
//   1     bits 0-1: no fault, that call only, every call from then on, seeks from then on;
//         bits 2-3: a failing read delivers nothing, half with the error flag, half as the end
//   2-3   the failing call (little-endian)
//   4-5   where piece sizes start in the input (little-endian)
//   6     bits 0-3: piece index of the move to the next entry; bits 4-7: entry-info calls every
//         1 to 16 pieces
//   7     bits 0-1: the key read last
#include "fuzz/fuzz_setup.h"

#include <algorithm>

namespace {

constexpr uint8_t kNarrowSlots = 0x80;
constexpr uint8_t kHoleSteps = 0x7F;

enum FaultKind : uint8_t { no_fault, that_call_only, every_call_after, seeks_after };

uint16_t u16_at(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

ShortRead short_read_of(uint8_t code) {
    switch (code) {
    case 1:
        return ShortRead::half;
    case 2:
        return ShortRead::half_as_end;
    default:
        return ShortRead::nothing;
    }
}

uint8_t code_of(ShortRead short_read) {
    switch (short_read) {
    case ShortRead::half:
        return 1;
    case ShortRead::half_as_end:
        return 2;
    case ShortRead::nothing:
        break;
    }
    return 0;
}

} // namespace

FuzzSetup decode_setup(const uint8_t* bytes) {
    FuzzSetup setup;
    setup.hole = (bytes[0] & kHoleSteps) * kHoleStep;
    setup.slots = (bytes[0] & kNarrowSlots) != 0 ? IoSlots::narrow_only : IoSlots::wide;
    const auto kind = static_cast<FaultKind>(bytes[1] & 3);
    setup.faulty = kind != no_fault;
    if (setup.faulty) {
        setup.faults.fail_at_call = u16_at(bytes + 2);
        setup.faults.only_that_call = kind == that_call_only;
        setup.faults.seeks_only = kind == seeks_after;
        setup.faults.short_read = short_read_of((bytes[1] >> 2) & 3);
    }
    setup.piece_start = u16_at(bytes + 4);
    setup.next_entry_at = bytes[6] & 0x0F;
    setup.info_every = static_cast<uint8_t>(1 + (bytes[6] >> 4));
    setup.last_key = static_cast<FuzzKey>(bytes[7] & 3);
    return setup;
}

std::array<uint8_t, kSetupLength> encode_setup(const FuzzSetup& setup) {
    FaultKind kind = no_fault;
    if (setup.faulty) {
        kind = setup.faults.seeks_only       ? seeks_after
               : setup.faults.only_that_call ? that_call_only
                                             : every_call_after;
    }
    const auto call = static_cast<uint16_t>(setup.faulty ? setup.faults.fail_at_call : 0);
    return {
        static_cast<uint8_t>((setup.slots == IoSlots::narrow_only ? kNarrowSlots : 0) |
                             ((setup.hole / kHoleStep) & kHoleSteps)),
        static_cast<uint8_t>(kind | code_of(setup.faults.short_read) << 2),
        static_cast<uint8_t>(call),
        static_cast<uint8_t>(call >> 8),
        static_cast<uint8_t>(setup.piece_start),
        static_cast<uint8_t>(setup.piece_start >> 8),
        static_cast<uint8_t>((setup.next_entry_at & 0x0F) | ((setup.info_every - 1) & 0x0F) << 4),
        static_cast<uint8_t>(static_cast<uint8_t>(setup.last_key) & 3),
    };
}

std::vector<uint8_t> fuzz_input(const FuzzSetup& setup, const std::vector<uint8_t>& archive) {
    const auto header = encode_setup(setup);
    std::vector<uint8_t> input(header.size() + archive.size());
    std::copy(header.begin(), header.end(), input.begin());
    std::copy(archive.begin(), archive.end(), input.begin() + header.size());
    return input;
}
