// PBKDF2 with HMAC-SHA1 (RFC 2898), built on the raw SHA-1 compression with the inner and outer
// HMAC states computed once, so each iteration costs two compressions.
#ifndef ORVANE_ARCHIVE_CRYPTO_PBKDF2_SHA1_H
#define ORVANE_ARCHIVE_CRYPTO_PBKDF2_SHA1_H

#include <cstddef>

void pbkdf2_hmac_sha1(const unsigned char* password, size_t password_length,
                      const unsigned char* salt, size_t salt_length, unsigned iterations,
                      unsigned char* out, size_t out_length);

#endif
