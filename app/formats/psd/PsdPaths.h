// Path resources of "psd" files (ids 2000 to 2998): a name and a run of
// 26-byte path records, coordinates as fractions of the image size in 8.24
// fixed point, vertical first. In the program they are friskets with
// control-point entries in 16.16 pixel coordinates, horizontal first.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rip/GeometryTypes.h"
#include "rip/Lists.h"

struct frisket;

inline constexpr int16_t kPsdFirstPathId = 2000;
inline constexpr int16_t kPsdLastPathIdWritten = 2997;
inline constexpr size_t kPsdPathRecordBytes = 26;

// File (8.24 vertical v, horizontal h) to a 16.16 point of a picture of the
// file's size, and back (a zero side leaves its coordinate undivided).
LongPoint psd_knot_point_from_file(int32_t v, int32_t h, int32_t width, int32_t height);
void psd_knot_point_to_file(const LongPoint& p, int32_t width, int32_t height, int32_t* v,
                            int32_t* h);

// Reads the records of one path resource into friskets appended to `list`,
// each flattened, bounded and oriented; a closed subpath inside an earlier
// one becomes a hole, and earlier ones inside it become holes. The
// resource's name (cut to 63 characters) names the last frisket of the
// list. False for records out of order (a knot outside a subpath, a length
// record inside one, a subpath cut short); the friskets made from earlier
// subpaths stay in the list.
bool read_psd_path_records(const uint8_t* data, size_t size, const std::string& name, int32_t width,
                           int32_t height, ListLinks* list);

// The writer's side: the records of an outline and its holes, the size
// they take, and one whole resource per outline ("8BIM", id, name, size,
// records, a pad byte) for each frisket of a list, groups by their members.
struct PsdPathWriter {
  int32_t width = 0, height = 0;
  int16_t next_id = kPsdFirstPathId;
  bool limit_shown = false;
  // Shows alert 597; the writer calls it once per save.
  void (*show_limit_alert)() = nullptr;
};
size_t psd_path_records_size(const frisket* f);
size_t psd_path_resource_size(const frisket* f, int16_t* ids_left);
void write_psd_path_records(const frisket* f, int32_t width, int32_t height,
                            std::vector<uint8_t>* out);
// False when the id limit ended the writing of paths (alert 597 shown once).
bool write_psd_path_resource(const frisket* f, PsdPathWriter* w, std::vector<uint8_t>* out);
