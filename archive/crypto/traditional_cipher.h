// Traditional PKWARE decryption (APPNOTE "traditional encryption").
#ifndef ORVANE_ARCHIVE_CRYPTO_TRADITIONAL_CIPHER_H
#define ORVANE_ARCHIVE_CRYPTO_TRADITIONAL_CIPHER_H

#include <cstddef>
#include <cstdint>

constexpr size_t TRADITIONAL_HEADER_LENGTH = 12;

struct TraditionalKeys {
    uint32_t key0;
    uint32_t key1;
    uint32_t key2;
    const uint32_t* crc_table; // zlib's CRC-32 table, taken at set-up
};

// Sets the three keys from every password byte, NUL bytes included.
void traditional_setup(TraditionalKeys& keys, const unsigned char* password, size_t length);

// Decrypts one byte and advances the keys.
unsigned char traditional_decrypt_byte(TraditionalKeys& keys, unsigned char cipher);

// Decrypts `length` bytes in place, in order; the keys carry on across calls.
void traditional_decrypt(TraditionalKeys& keys, unsigned char* data, size_t length);

#endif
