// Content digests: noticing shipped content files that were changed
// outside the application. The shipped content is compared with the digest
// list that ships with it, "Brushwerk Keys.keys" (content kind 28), made by
// tools/make_digest_list.py: the brush variant files of the application's
// brush library (key "<category>_<file>"), and the XML files of the
// resources subfolder and of its "Dialogs" subfolder (key: the file name).
//
// The list file: a little-endian 32-bit count, then records of a 256-byte
// zero-padded key and a 16-byte MD5 digest (app/formats/FileDigest.h). It
// is read from the shipped content (the digest-list item's folder in the
// bundle), never from a user copy: a copy kept in the user's folder would
// go stale with the next content update and fail every later start.
//
// Keys are case-sensitive. A file without an entry fails; a file that
// cannot be digested matches only a missing entry. MD5 notices edits; it is
// no check against a deliberate forgery. The callers run the checks only
// while the "Hashing" switch is on, and report a failure themselves.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"

inline constexpr size_t kDigestListNameBytes = 256;
inline constexpr size_t kDigestListRecordBytes = 272;

// Enters the records of a list file's bytes into the digest list (a later
// record of a name wins); stops at a record cut short. The number entered.
size_t parse_digest_list(const uint8_t* bytes, size_t length);
// Reads the list file at `path` into the digest list, once: a later call,
// or the lazy load of the first look-up, reads nothing more.
void load_digest_list_from(const std::string& path);
// The path of the shipped list ("" before the contents manager is set up).
std::string digest_list_path();

bool file_digest_matches(const TVXStringUTF8& key, const TVXStringUTF8& path);
// Every variant file (upper-cased extension "XML") directly in the category
// folders of `brushes_folder` matches; the walk stops at the first that
// does not.
bool digest_brush_library(const std::string& brushes_folder);
// digest_brush_library of the application's "Brushwerk Brushes" folder.
bool digest_content_folders();
// Every XML file directly in the folder matches, keyed by its name.
bool check_folder_xml_digests(const TVXStringUTF8& folder);
// The resources subfolder (folder kind 5), then its "Dialogs" subfolder.
bool check_resource_xml_digests();

// The shipped content checks of a workspace load, resources first: false
// after showing "Error Messages" / "Hashing Mismatch" when one fails. Then
// saves the digest record.
bool check_shipped_content_digests();

// The checks digest each file (DigestFileHead) once: a start finds the
// digests of the files it checked before in the record "content-digests"
// of the user's cache folder, each used only while the file's size,
// modification and status change times (nanoseconds), inode and device are
// the recorded ones. A file changed in the last 2 seconds is not recorded
// (its times could stay put through another change); a missing, damaged or
// other layout's record means digesting every file. Writes the record when
// what the checks found differs from it, keeping only the files checked
// since the last save.
void save_content_digest_record();

// Tests: an empty digest list, to be loaded again, and the record read
// again.
void reset_content_digests_for_tests();
// Tests: how long ago a file must have changed to be recorded.
void set_content_digest_settling_for_tests(int64_t ns);
