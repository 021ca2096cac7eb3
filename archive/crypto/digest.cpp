/*
 * Wraps an OpenSSL EVP digest context for SHA-1, MD5 or SHA-256: bytes go in through Update and
 * the result comes out through Finish or FinishHex. Finish starts the context afresh with the same
 * method, so one Digest measures successive messages.
 */
#include "archive/crypto/digest.h"

#include <openssl/evp.h>

#include <cstdlib>

struct Digest::Context {
    EVP_MD_CTX* context;
    const EVP_MD* method;
};

namespace {

const EVP_MD* MethodOf(DigestAlgorithm algorithm) {
    switch (algorithm) {
    case DigestAlgorithm::sha1:
        return EVP_sha1();
    case DigestAlgorithm::md5:
        return EVP_md5();
    case DigestAlgorithm::sha256:
        break;
    }
    // Any value the switch does not name falls back to SHA-256, as sha256 itself does.
    return EVP_sha256();
}

} // namespace

Digest::Digest(DigestAlgorithm algorithm)
    : m_context(new Context{EVP_MD_CTX_new(), MethodOf(algorithm)}) {
    // Without a context nothing can be measured; as with a failed allocation anywhere else.
    if (m_context->context == nullptr ||
        EVP_DigestInit_ex(m_context->context, m_context->method, nullptr) != 1)
        std::abort();
}

Digest::~Digest() {
    EVP_MD_CTX_free(m_context->context);
    delete m_context;
}

void Digest::Update(const void* data, size_t length) {
    EVP_DigestUpdate(m_context->context, data, length);
}

size_t Digest::Finish(unsigned char* out) {
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->context, out, &size);
    // Reinitialised so the next Update begins a new message.
    EVP_DigestInit_ex(m_context->context, m_context->method, nullptr);
    return size;
}

std::string Digest::FinishHex() {
    static const char digits[] = "0123456789abcdef";
    unsigned char bytes[kMaxSize];
    const size_t size = Finish(bytes);
    std::string hex;
    // Two lowercase digits per byte, high nibble first: 0xA7 becomes "a7".
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}
