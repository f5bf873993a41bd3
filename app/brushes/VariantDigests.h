// The digests of the variant files the user saves, kept so that a saved
// file changed outside the application is noticed before it is read. Each
// digest is a 'BKEY' resource named by the file's name (16 bytes) in a
// resource map: for the *_variant_file_digest calls, the map of the file
// the shell hands down with set_variant_digest_file (its contents
// manager's primary resource file). The callers ask only while the
// "Hashing" switch is on. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class TVXResourceMap;
inline constexpr uint32_t kVariantDigestType = 0x424B4559;  // 'BKEY'

// The reference number of the resource file that keeps the digests, set by
// the shell whenever its contents manager sets its items up or lets them
// go; 0 or less while there is none (then nothing is checked or stored).
int16_t variant_digest_file();
void set_variant_digest_file(int16_t ref_num);

// True when there is no store (`map` null), no file at `path`, or its
// digest equals the stored one. A file that differs, or has none stored
// (saved with "Hashing" off, edited by hand), is not deleted: it is moved
// aside to "<path>.rejected" (an older one there is replaced), reported
// once through "Error Messages" / "Variant Digest Mismatch", and the answer
// is false, so the reader skips it.
bool check_variant_digest_in(TVXResourceMap* map, const std::string& path);
// Replaces the stored digest of the file just written; a file that cannot
// be digested keeps the digest stored before. False when nothing was
// stored.
bool store_variant_digest_in(TVXResourceMap* map, const std::string& path);
// The same with the map of variant_digest_file().
bool check_variant_file_digest(const std::string& path);
void store_variant_file_digest(const std::string& path);
