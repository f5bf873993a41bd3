// File-level services over the foundation's resource files: opening (reusing
// a file that is already open) and creating them, reading and writing single
// resources in a given file without disturbing the current resource file,
// the free space and flushing of volumes, and a few path and string helpers.
//
// Every read and write makes the given file current and makes the previous
// current file current again on every exit; a reference of -1 fails at once.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"

class TVXResourceMap;

inline constexpr int8_t kResourceReadOnly = 1;
inline constexpr int8_t kResourceReadWrite = 3;

// A file open as a resource file gives its reference; else its data fork,
// then its resource fork ("._<name>" beside it); -1 when neither opens.
int16_t open_resource_file(const TVXStringUTF8& path, bool writable);
// Data fork first (with fall back to the resource fork when asked) or the
// resource fork alone; an open file is reused either way.
int16_t open_resource_file_at(const TVXStringUTF8& path, int8_t permission, bool data_fork_first,
                              bool fall_back);
// A new file with that type and creator and an empty resource map in its
// data fork; false when it cannot be made (or exists).
bool create_resource_file(const TVXStringUTF8& path, uint32_t file_type, uint32_t creator);
// A library file opened for reading and writing (data fork only), made
// first with that type and creator when it does not open and `create` is
// set: its reference; 0 when it does not open and `create` is not set; -1
// when it cannot be made or opened.
int16_t open_or_create_resource_file(const TVXStringUTF8& path, uint32_t file_type,
                                     uint32_t creator, bool create);

// Adds `*handle` to `file` as (type, *id) named `name`, writes it and
// disposes of the handle (*handle becomes null). An id below 0 becomes a
// new unique id, given back through `id`. An existing (type, id) is
// replaced only with `replace`; without it the answer is false and nothing
// changes (the handle stays the caller's).
bool write_resource(int16_t file, bw::platform::Handle* handle, uint32_t type, int16_t* id,
                    const std::string& name, bool replace);
bool write_resource_bytes(int16_t file, uint32_t size, const void* bytes, uint32_t type,
                          int16_t* id, const std::string& name, bool replace);
// Puts `size` bytes as (type, id) named `name` into `map` and writes the
// map's file through (TVXResourceMap::Update): the file is replaced whole,
// so a failure at any point leaves the stored file as it was. The stored
// resource takes the bytes when it has that size; else a new resource is
// made before the old one goes, so that without memory the map keeps the
// old one. False when nothing could be put or written.
bool put_resource_bytes(TVXResourceMap* map, uint32_t type, int16_t id, const TVXString255& name,
                        const void* bytes, uint32_t size);
// Copies up to `size` bytes of the resource (by name, else by id) found in
// `file` alone into `destination`. A resource shorter than `size` is copied
// whole and the rest of the destination zero-filled, and the answer is
// false; true when `size` bytes were there. The name is given back when
// `out_name` is not null.
bool read_resource(int16_t file, uint32_t size, void* destination, uint32_t type, bool by_name,
                   const std::string& name, int16_t id, std::string* out_name);
bool read_named_resource(int16_t file, uint32_t size, void* destination, uint32_t type,
                         const std::string& name);
// The whole resource of that name found in `file` alone, as stored; false
// when there is none.
bool read_named_resource_bytes(int16_t file, uint32_t type, const std::string& name,
                               std::vector<uint8_t>* out);
bool read_resource_by_id(int16_t file, uint32_t size, void* destination, uint32_t type, int16_t id,
                         std::string* out_name = nullptr);
// Removes every resource of the type from `file` alone and writes the file
// through; false when the file is not open or could not be written.
bool remove_resources_of_type(int16_t file, uint32_t type);
// Resources of the type in `file` and the files below it in the chain; 0 for -1.
int32_t count_resources(int16_t file, uint32_t type);

// Free bytes of the volume (0 when unknown) and flushing it to disk
// (nothing for reference 0).
uint64_t volume_free_bytes(int16_t volume);
void flush_volume(int16_t volume);

// The bundle's Resources folder followed by `name` (with a trailing '/' for
// a folder); true when the item exists.
bool bundle_resource_file(const std::string& name, std::string* path);
// The path as the user sees it: Linux shows file names as they are, so the
// path comes back unchanged.
std::wstring display_path(const std::wstring& path);
// The path without a trailing '/' and without its last component; false
// when nothing remains.
bool parent_path(const std::wstring& path, std::wstring* parent);
// At most 255 bytes, length-prefixed.
void std_string_to_pstring(const std::string& text, unsigned char out[256]);
// Whether the length-prefixed string at offset `a` of `block` sorts after
// the one at `b`, comparing bytes as signed (so bytes of 128 and more sort
// first); a longer string with an equal start sorts after the shorter.
// Offsets outside the block, or strings running past its end, compare as
// empty strings.
bool pstring_block_greater(const uint8_t* block, size_t block_size, int16_t a, int16_t b);
