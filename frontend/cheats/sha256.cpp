/*
 * Computes SHA-256 digests over OpenSSL's EVP digest interface, holding one EVP_MD_CTX per hasher.
 * The constructor allocates and initialises the context, and copy construction and assignment
 * duplicate its running state so that copies hash independently. hexDigest finishes a temporary
 * copy, so the hasher can keep being fed afterwards. sha256Hex runs one hasher over a single
 * buffer. Every OpenSSL failure is reported as std::bad_alloc.
 */
#include "cheats/sha256.h"

#include <openssl/evp.h>

#include <new>

namespace cx {

namespace {

// A fresh digest context; failing only for want of memory, like any other
// allocation.
EVP_MD_CTX *newSha256Context()
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    if (!ctx)
        throw std::bad_alloc();
    return ctx;
}

void copySha256Context(EVP_MD_CTX *to, const EVP_MD_CTX *from)
{
    // The destination context is already allocated and owned by its hasher; only its digest state
    // is overwritten.
    if (!EVP_MD_CTX_copy_ex(to, from))
        throw std::bad_alloc();
}

}  // namespace

Sha256::Sha256() : ctx(newSha256Context())
{
    if (!EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr)) {
        // The constructor is throwing, so the destructor will not run; the context must be freed
        // here or it leaks.
        EVP_MD_CTX_free(ctx);
        throw std::bad_alloc();
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx); }

Sha256::Sha256(const Sha256 &other) : ctx(newSha256Context()), fed(other.fed)
{
    try {
        copySha256Context(ctx, other.ctx);
    } catch (...) {
        // The same applies here: a copy that fails mid-construction frees its own new context
        // before rethrowing.
        EVP_MD_CTX_free(ctx);
        throw;
    }
}

Sha256 &Sha256::operator=(const Sha256 &other)
{
    if (this != &other) {
        copySha256Context(ctx, other.ctx);
        fed = other.fed;
    }
    return *this;
}

void Sha256::update(const void *data, uint64_t size)
{
    // An early return leaves both the digest and fed unchanged, so a size with a null pointer is
    // not counted.
    if (!data || size == 0)
        return;
    EVP_DigestUpdate(ctx, data, (size_t)size);
    fed += size;
}

std::string Sha256::hexDigest() const
{
    // Finishing ends a context, so a copy is finished and this one goes on.
    const Sha256 finished(*this);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(finished.ctx, digest, &length))
        throw std::bad_alloc();
    static const char kHex[] = "0123456789abcdef";
    // SHA-256 yields 32 bytes, so the text is 64 characters, two per byte.
    std::string text(2 * (size_t)length, '0');
    for (unsigned int i = 0; i < length; i++) {
        // High nibble first, so a byte 0xa7 becomes "a7".
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    return text;
}

std::string sha256Hex(const void *data, uint64_t size)
{
    Sha256 hasher;
    hasher.update(data, size);
    return hasher.hexDigest();
}

}  // namespace cx
