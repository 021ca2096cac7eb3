// Overwrites memory that held secrets or decrypted data, in a way the compiler cannot drop.
#ifndef ORVANE_ARCHIVE_CRYPTO_SECURE_WIPE_H
#define ORVANE_ARCHIVE_CRYPTO_SECURE_WIPE_H

#include <cstddef>

void secure_wipe(void* data, size_t length);

#endif
