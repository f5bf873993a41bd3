// The variant files of the brush library on disk: where a variant's
// definition, its changed copy and its category's "CategoryData.xml" live,
// reading a variant in the order the user's changes come first, and writing
// them whole (a temporary file in the same folder, then a rename, so a
// failed write leaves the old file as it was).
//
// Reads go into a copy of the record and reach the caller's record only
// when the file read completely: a broken file changes nothing. While the
// brushes folders are held (BrushFoldersHeld: a brush switch) each variant
// file is read from the disk once, and read again only after the library
// wrote or removed a brush file. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct brush_variant;

// The type and creator the written files carry ('XML ', 'QZPC').
inline constexpr uint32_t kVariantFileType = 0x584D4C20;
inline constexpr uint32_t kVariantFileCreator = 0x515A5043;
inline constexpr const char* kCategoryDataFileName = "CategoryData.xml";

// The definition of a variant of the current library (`location`), its
// changed copy ("c_" + variant + ".xml", user location only) and the
// category data file of a category (user location only). False for names
// that are not sound path components.
bool variant_xml_path(const std::string& category, const std::string& variant, std::string* out,
                      uint8_t location);
bool changed_variant_path(const std::string& library_folder, const std::string& category,
                          const std::string& variant, std::string* out);
bool category_data_path(const std::string& library_folder, const std::string& category,
                        std::string* out);

// Reads a variant of the current category: its changed copy, then its
// definition in the user location, then in the application location. The
// first file that exists is read; true when it read completely, with
// `changed_copy` (when given) saying whether that was the changed copy.
bool ReadVariantXml(const std::string& variant, brush_variant* record,
                    bool* changed_copy = nullptr);
// The same for a variant of any library and category, not made current.
bool read_library_variant(const std::string& library_folder, const std::string& category,
                          const std::string& variant, brush_variant* record,
                          bool* changed_copy = nullptr);
// Reads only the definition (user location first): the saved state rather
// than the changed copy.
bool open_and_parse_variant(const std::string& variant, brush_variant* record);

// Writes a variant file whole; a variant that carries its own colours takes
// the current colours first. False (the old file kept) when it could not
// be written.
bool WriteVariantXml(brush_variant* record, const std::string& path);
// Writes "CategoryData.xml" naming `variant` as the current variant, now
// (a record of that file still to be written is dropped: this one is
// later).
bool write_category_data(const std::string& variant, const std::string& path);
// The current variant a category's "CategoryData.xml" names; false when
// the file is missing or names none. A record of the file still to be
// written is written first.
bool read_category_current_variant(const std::string& library_folder, const std::string& category,
                                   std::string* variant);

// A variant made current is its category's current variant from then on.
// The user's own switch writes the record at once; while a script plays,
// switching back and forth between a dozen brushes, each switch would
// otherwise write a record through the safe-save path (two syncs to the
// disk) only for the next switch to replace it. The records are then held
// and written once each: when the play ends, at the event loop's next idle
// pass (a paused play), before a record is read back, when the variant
// lists are let go (library, category, save and workspace changes, quit).
// The bytes written are the same as the immediate write's.
void note_category_current_variant(const std::string& variant, const std::string& path);
// Writes every record held; a write that fails leaves the old file, as the
// immediate write does, and is not tried again.
void write_held_category_data();
// The variant a held record names for `path`, when one is held.
bool held_category_current_variant(const std::string& path, std::string* variant);
// Tests: forgets the held records without writing them, and which files
// were found holding their texts already (write_variant_text_file).
void forget_held_category_data_for_tests();
// Tests: how long a file must be left alone before its stamp stands for what
// it was found to hold (bw::platform::kStampSettleNs until the next forget).
void set_variant_files_settle_time_for_tests(int64_t nanoseconds);

// Writes 32-bit pixels as a JPEG companion file (preview, captured dab)
// through a new file in the same folder that then replaces `path`. 0 on
// success; 1 when 2 MB of tile memory cannot be had (alert 11), the file
// cannot be created ("File could not be created" with the path), there is
// no JPEG writer, or the writer fails. A failure leaves an old file as it
// was.
int16_t write_jpeg_companion(int32_t height, int32_t width, const uint32_t* pixels,
                             const std::string& path);

// Writes a text file of the brush library whole (temporary file, then
// rename) and gives it the variant files' type and creator, unless it holds
// the text and the mark already; false when the file could not be written.
bool write_variant_text_file(const std::string& path, const std::string& text);
