// The paper library as the current paper reads it: the resource file whose
// grain items ('QZPG', or 'QZFP' in a library of the older kind) are
// installed by name, and whose 'PDTA' resources keep each paper's
// adjustments between sessions (GrainStateArchiver).
//
// The library's file is opened by its owner (at start-up the contents
// manager's paper library item) and handed in with use_paper_library; the
// adjustments reach the file only at shutdown_paper_grain. Resources are
// big-endian in the file and in host order here.
//
// Main thread only, between strokes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/services/Status.h"

// A library's types.
inline constexpr uint32_t kPaperLibraryType = 0x515A5050;    // 'QZPP'
inline constexpr uint32_t kPaperItemType = 0x515A5047;       // 'QZPG'
inline constexpr uint32_t kOlderPaperItemType = 0x515A4650;  // 'QZFP'
inline constexpr uint32_t kGrainStateType = 0x50445441;      // 'PDTA'

// The library the papers come from, open as resource file `file` (-1:
// none); `path` is its full path. A library with items of the older kind
// only is read as such. Forgets no adjustment kept so far.
void use_paper_library(int16_t file, const std::string& path);
int16_t paper_library_file();
// The file name of the library (its last path component).
std::string get_paper_library_path();

// The named item of the library in host order; the keyed message "Paper
// Resource Not Found" when the library has none of that name.
Result<std::vector<uint8_t>> load_paper_resource(const std::string& name);
// Adds `item` (host order) as a new grain item named `name`.
Status add_paper_item(const std::vector<uint8_t>& item, const std::string& name);
// The names of the library's grain items, in the file's order.
std::vector<std::string> paper_item_names();

// Loads the named item and installs it as the current paper.
Status install_paper_by_name(const std::string& name);
// Makes the named paper current with its remembered adjustments (a paper
// never seen before with the defaults), after keeping the outgoing paper's.
Status select_paper(const std::string& name);
// Choosing a paper by name (select_paper, the choice recorded with the
// library) waits for the resource-file libraries, which record it.
// The current paper again, with the adjustments as they stand now.
Status reload_current_paper(bool preview);

// One paper's adjustments: 16 bytes, four big-endian 32-bit fields in a
// 'PDTA' resource named after the paper.
struct GrainState {
  int32_t inverted = 0;
  int32_t scale = 0x10000;
  int32_t contrast = 0x10000;
  int32_t brightness = 0x8000;
};
inline constexpr uint32_t kGrainStateBytes = 16;

// The adjustments of every paper selected so far, by name (byte order),
// read from the library's 'PDTA' resources when made and written back,
// ids 0, 1, 2 ... in name order, when destroyed.
class GrainStateArchiver {
 public:
  GrainStateArchiver();
  virtual ~GrainStateArchiver();
  GrainStateArchiver(const GrainStateArchiver&) = delete;
  GrainStateArchiver& operator=(const GrainStateArchiver&) = delete;

  // The entry of `name`, entered with the defaults when new.
  GrainState& entry(const std::string& name) { return states_[name]; }
  const std::map<std::string, GrainState>& states() const { return states_; }

 private:
  std::map<std::string, GrainState> states_;
};

// The archiver, made on first use.
GrainStateArchiver& grain_state_archiver();
// Keeps the current adjustments under the current paper's name (nothing
// for an unnamed paper or one not selected from the library).
void save_paper_grain_state();
// save_paper_grain_state, then the archiver written to the library and
// destroyed; the library is forgotten (its owner closes it).
void shutdown_paper_grain();

// The library at start: given our own paper when it holds none, and its
// first paper made current.
Status start_paper_library();

void reset_paper_library_for_tests();
