// SHA-256 message digests (FIPS 180-4) through OpenSSL's digest interface,
// always read as 64 lower-case hexadecimal digits. They name and verify
// patched cartridges, downloaded cheat packs and content-server files.
#pragma once

#include <cstdint>
#include <string>

struct evp_md_ctx_st;

namespace cx {

// A hasher fed in pieces of any size; the digest does not depend on how the
// message was cut. Each thread uses its own instance; a copy goes on hashing
// independently. Feeding never allocates.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &other);
    Sha256 &operator=(const Sha256 &other);

    // Feeds size bytes. A null data changes nothing at all, whatever size says.
    void update(const void *data, uint64_t size);
    // The digest of every byte fed so far. The hasher itself is left as it
    // was, so feeding may go on and a later call covers the longer message.
    std::string hexDigest() const;
    // How many message bytes were fed.
    uint64_t total() const { return fed; }

private:
    evp_md_ctx_st *ctx;
    uint64_t fed = 0;
};

// The digest of one buffer; a null data gives that of the empty message.
std::string sha256Hex(const void *data, uint64_t size);

}  // namespace cx
