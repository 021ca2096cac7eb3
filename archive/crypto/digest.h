// Message digests of whole files and entries (SHA-256, SHA-1, MD5), for the records and lookups
// that analysts make of restored samples. OpenSSL's EVP computes them, with the processor's SHA
// extensions where it has them; nothing outside this folder sees OpenSSL.
#ifndef ORVANE_ARCHIVE_CRYPTO_DIGEST_H
#define ORVANE_ARCHIVE_CRYPTO_DIGEST_H

#include <cstddef>
#include <string>

enum class DigestAlgorithm { sha256, sha1, md5 };

class Digest {
public:
    static constexpr size_t kMaxSize = 32;

    explicit Digest(DigestAlgorithm algorithm);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void Update(const void* data, size_t length);
    // The digest of everything given so far, in `out` (room for kMaxSize bytes); returns its
    // size. The digest starts anew afterwards.
    size_t Finish(unsigned char* out);
    // As lower-case hexadecimal digits.
    std::string FinishHex();

private:
    struct Context;
    Context* m_context;
};

#endif
