// The keys every entry is opened with: none, the empty key, and the two keys the seeds are made
// with, the printable one that the independent writers can take and the 64-byte binary one of
// the deployed shape (NUL bytes in it). For an entry made with one of the two, the other is a
// wrong key.
#ifndef ORVANE_FUZZ_FUZZ_KEYS_H
#define ORVANE_FUZZ_FUZZ_KEYS_H

#include <cstddef>
#include <cstdint>

enum class FuzzKey : uint8_t { none, empty, printable, binary };

constexpr size_t kFuzzKeyCount = 4;

struct Key {
    const void* bytes; // null: no decryption
    int length;
};

Key key_bytes(FuzzKey key);

#endif
