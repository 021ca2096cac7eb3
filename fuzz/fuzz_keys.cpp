/*
 * Maps each FuzzKey to the bytes and length handed to the reader, drawing on the fixture's two
 * passwords.
 */
#include "fuzz/fuzz_keys.h"

#include "tests/archive/fixtures/sample_data.h"

Key key_bytes(FuzzKey key) {
    static const zipfix::Bytes printable = zipfix::ascii_password();
    static const zipfix::Bytes binary = zipfix::binary_password();
    // A non-null pointer with length 0, so empty differs from none.
    static const uint8_t empty = 0;
    switch (key) {
    case FuzzKey::empty:
        return {&empty, 0};
    case FuzzKey::printable:
        return {printable.data(), static_cast<int>(printable.size())};
    case FuzzKey::binary:
        return {binary.data(), static_cast<int>(binary.size())};
    case FuzzKey::none:
        break;
    }
    return {nullptr, 0};
}
