// The keyboard-shortcut editor's model: the sets of the workspace's
// resource file, the rows of the four bars, the capture of a typed key with
// its conflict, assignment, undo, and the set commands. It edits the live
// current table of the menu model; only OK writes the sets, and Cancel
// reloads the stored current set. The dialog's drawing drives this model by
// item number; tests drive it with injected keys.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/menus/MenuModel.h"
#include "app/menus/ShortcutRows.h"

namespace Quarn::Brushwerk::Menus {

// Items of the editor's dialog.
enum ShortcutEditorItem : int16_t {
  kShortcutOK = 1,
  kShortcutCancel = 2,
  kShortcutRevert = 4,
  kShortcutFactory = 5,
  kShortcutAssignAndShow = 6,
  kShortcutAssign = 7,
  kShortcutUndo = 8,
  kShortcutConflictText = 24,
};
// The results of a run: OK and Cancel.
inline constexpr int16_t kShortcutEditorSaved = 8;
inline constexpr int16_t kShortcutEditorCancelled = 9;
// At most this many sets are listed.
inline constexpr size_t kMaxShortcutSets = 49;

// The four row tables, process-wide: each editor rebuilds them from id 1.
std::array<RowTable, 5>& shortcut_editor_rows();

// The unshifted character of a virtual key on the built-in US layout (0 for
// a key it does not know).
uint8_t unshifted_character(uint8_t virtual_key);
// The code of a typed key: the unshifted character, with the virtual key
// above it for a character outside '!' ... '~'; then the Shift, Option,
// Command and Control bits for the event's modifiers.
uint32_t captured_shortcut_code(uint8_t virtual_key, uint32_t modifiers);
// The pattern with its first three "%s" replaced by the three texts in
// order; every other character, "%" included, is kept as it is. Cut to 255
// characters.
std::wstring substitute_three(const std::wstring& pattern, const std::wstring& a,
                              const std::wstring& b, const std::wstring& c);

struct ShortcutUndoRecord {
  std::string key;
  uint32_t row = 0;
  uint32_t after = 0;
  uint32_t before = 0;
  int16_t bar = 0;
};

struct ShortcutSetEntry {
  int16_t id = 0;
  std::string name;
};

class ShortcutEditor {
 public:
  // Lists the sets of `file`, notes the current one and builds the rows.
  explicit ShortcutEditor(int16_t file);

  // Rows of the bar shown.
  void ShowBar(int16_t bar);
  int16_t BarShown() const { return bar_shown_; }
  const RowTable& Rows(int16_t bar) const { return shortcut_editor_rows()[size_t(bar)]; }
  // Selects a row of the bar shown: a command that is neither a container
  // nor read-only is then captured. Selecting restores the previous row.
  void SelectRow(uint32_t id);
  bool Capturing() const { return capturing_; }
  // A key-down while capturing (auto-repeats are passed over by the caller).
  // False when nothing is captured.
  bool CaptureKey(uint8_t virtual_key, uint32_t modifiers);
  void Assign();
  void AssignAndShow();
  void Undo();
  // After the caution alerts' first button.
  void Revert();
  void Factory();

  // The set pop-up: the live table of the set left is kept in memory (only
  // OK writes it) and the chosen set's (kept or stored) table is loaded.
  bool ChooseSet(int16_t item);
  // Deletes the current set; the first set cannot be deleted. Set 1 then
  // becomes current, its table loaded.
  bool DeleteCurrentSet();
  // Appends an imported set and makes it current.
  void AddSet(int16_t id, const std::string& name);
  // The set files: import as a new set named after the file (the live table
  // becomes it); save the live table to a file and import that; export the
  // live table as text. False, changing nothing, when the file cannot be
  // read or written.
  bool ImportSet(const std::string& path);
  bool SaveAsNewSet(const std::string& path);
  bool ExportSet(const std::string& path) const;
  // The HTML page of the four bars to `path` (the dialog's save-file
  // answer; the model asks for no file itself, so that it runs headless).
  bool ExportHtml(const std::string& path) const;
  const std::vector<ShortcutSetEntry>& Sets() const { return sets_; }
  int16_t CurrentItem() const { return current_item_; }

  int16_t Ok();
  int16_t Cancel();

  bool Enabled(int16_t item) const { return enabled_.count(item) != 0; }
  const std::wstring& ConflictText() const { return conflict_text_; }
  // The shortcut column of a row: the captured text while it is captured.
  std::wstring ShortcutColumn(int16_t bar, uint32_t row) const;
  // Rows shown open (containers revealed or opened).
  bool RowOpen(int16_t bar, uint32_t row) const;
  const ShortcutUndoRecord& UndoRecord(int i) const { return undo_[size_t(i)]; }

 private:
  void Enable(int16_t item, bool on);
  int16_t CurrentSetId() const;
  void Reveal(int16_t bar, uint32_t row);

  int16_t file_;
  int16_t bar_shown_ = kMainBar;
  std::vector<ShortcutSetEntry> sets_;
  int16_t current_item_ = 1;
  // Tables of sets left by the set pop-up, by set id, written by OK.
  std::map<int16_t, ShortcutTable> kept_sets_;
  bool capturing_ = false;
  uint32_t captured_row_ = 0;
  bool show_captured_ = false;
  std::wstring captured_text_;
  std::wstring conflict_text_ = L" ";
  std::array<ShortcutUndoRecord, 2> undo_{};
  std::set<int16_t> enabled_;
  std::set<std::pair<int16_t, uint32_t>> open_rows_;
};

void reset_shortcut_editor_for_tests();

}  // namespace Quarn::Brushwerk::Menus
