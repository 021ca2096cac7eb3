/*
 * Delegates the wipe to OPENSSL_cleanse with the pointer and length unchanged.
 */
#include "archive/crypto/secure_wipe.h"

#include <openssl/crypto.h>

void secure_wipe(void* data, size_t length) {
    OPENSSL_cleanse(data, length);
}
