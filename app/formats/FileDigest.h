// The MD5 message digest (RFC 1321) of a file or of a block of memory, by
// our own routine. The content digests use it to notice content files that
// were changed outside the application; it is no protection against a
// deliberate forgery.
//
// Two file digests: DigestFile covers every byte and is the one any new
// check uses. DigestFileHead is the older fingerprint: a file of more than
// 524,288 bytes is fingerprinted by its first 1,024 bytes only, so a change
// beyond them goes unnoticed. The shipped digest lists and the variant
// digests stored by earlier versions were made that way, so it stays for
// comparing with them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

using Digest16 = std::array<uint8_t, 16>;

inline constexpr int64_t kDigestWholeFileLimit = 524288;
inline constexpr size_t kDigestBlockBytes = 1024;

// The digest of every byte of the file; none when the file cannot be
// opened for reading or a read fails.
std::optional<Digest16> DigestFile(const char* path);
// The older fingerprint: the digest of the whole file up to 524,288 bytes,
// of its first 1,024 bytes for a larger file; none when the file cannot be
// opened for reading. Only for digests made that way before.
std::optional<Digest16> DigestFileHead(const char* path);
// The digest of exactly `length` bytes; none for a null pointer.
std::optional<Digest16> DigestBuffer(const void* bytes, size_t length);
// 32 lowercase hexadecimal digits, high nibble first.
std::string digest_hex(const Digest16& digest);
// The comparison every digest check shares: a missing digest counts as
// sixteen zero bytes on either side, so a file that cannot be digested
// matches only a missing entry.
bool digests_equal(const std::optional<Digest16>& computed, const std::optional<Digest16>& listed);
