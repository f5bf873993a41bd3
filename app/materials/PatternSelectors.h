// The pattern and nozzle selectors: the items of both libraries of a kind
// (the user's first, then the first library's) as cells with 30 x 30
// pictures cut from the items' 32 x 32 thumbnails. Each kind has a main
// selector, which the palettes and the custom-palette commands use, and a
// second one the workspace's library views list; both are made on first use
// and deleted at quit.
//
// Every load ends by choosing the selected item again, so the current
// pattern (nozzle) follows the selection across a reload; after a load the
// first library is the current one.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/materials/LibraryRecordFile.h"
#include "app/menus/PaletteCommands.h"
#include "platform/os/memory.h"

enum class PortfolioKind : uint8_t;

inline constexpr int16_t kSelectorCellSide = 30;
inline constexpr int16_t kPatternSelectorKind = 4;
inline constexpr int16_t kNozzleSelectorKind = 8;
inline constexpr int16_t kPatternSelectorSettings = 5;
inline constexpr int16_t kNozzleSelectorSettings = 9;

// A new 30 x 30 pixel block: the inner pixels of a 32 x 32 thumbnail body
// (host-order words, rows of 128 bytes; its outer ring is the frame); null
// for a body too short to hold the thumbnail, or without memory.
bw::platform::Handle thumbnail_cell_picture(const std::vector<uint8_t>& thumbnail);

class CPortfolioSelector : public Quarn::Brushwerk::Commands::CDropDownListControl {
 public:
  struct CellInfo {
    CellInfo() = default;
    CellInfo(const CellInfo&) = delete;
    CellInfo& operator=(const CellInfo&) = delete;
    virtual ~CellInfo();
    // A 30 x 30 pixel block, owned.
    bw::platform::Handle picture = nullptr;
    // System encoding.
    std::string name;
    RecordLocation key;
    // The file the item came from (not owned).
    LibraryRecordFile* file = nullptr;
  };

  explicit CPortfolioSelector(PortfolioKind kind);

  int32_t GetItemCount() const override { return int32_t(cells_.size()); }
  std::string GetItemName(int32_t n) const override;
  std::string GetItemLabel(int32_t n) const override { return GetItemName(n); }
  bw::platform::Handle GetItemData(int32_t n) const override;
  int32_t SelectedIndex() const override { return selection_; }
  bool SelectByName(const std::string& name) override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;

  // Lists the items of the user's library, then of the first, and chooses
  // the selected item again (a selection beyond the items becomes 0).
  virtual void LoadItems();
  // Makes the selected item current; "Current Pattern" ("Current Nozzle")
  // is notified whether or not an item was chosen.
  virtual void OnItemChosen();
  // "patterns" or "nozzles".
  virtual const std::string& LibraryKindName() const;

  void SetSelection(int32_t n) { selection_ = n; }
  const CellInfo* Cell(int32_t n) const;
  // The key of the selected cell, its library made current; false when
  // nothing valid is selected.
  bool GetSelectedKey(RecordLocation* key) const;

  int16_t SettingsId() const { return settings_id_; }
  int16_t KindCode() const { return kind_code_; }
  int16_t FirstViewModeItem() const { return first_view_mode_item_; }

 protected:
  void AddItemsOf(LibraryRecordFile* file);

  PortfolioKind kind_;
  std::vector<std::unique_ptr<CellInfo>> cells_;
  int32_t selection_ = 0;
  int16_t settings_id_ = 0;
  int16_t kind_code_ = 0;
  int16_t first_view_mode_item_ = 1;
};

class CPatternSelector : public CPortfolioSelector {
 public:
  struct CPatCellInfo : CellInfo {};
  CPatternSelector();
};

class CNozzleSelector : public CPortfolioSelector {
 public:
  struct CNozCellInfo : CellInfo {};
  CNozzleSelector();
};

CPatternSelector& GetPatternSelector();
CNozzleSelector& GetNozzleSelector();
// The workspace's library views' instances.
CPatternSelector& GetSecondPatternSelector();
CNozzleSelector& GetSecondNozzleSelector();

bool get_selected_pattern_key(const CPortfolioSelector& selector, RecordLocation* key);
bool get_selected_nozzle_key(const CPortfolioSelector& selector, RecordLocation* key);

// Reloads the main selector, keeping the chosen item selected where it is
// still listed, and chooses it.
void refresh_pattern_selector();
void refresh_nozzle_selector();
// The second selector reloaded, the workspace told (when asked and one is
// there), then the main one.
void refresh_pattern_selectors(bool update_workspace);
void refresh_nozzle_selectors(bool update_workspace);

// Quit.
void delete_pattern_selectors();
void delete_nozzle_selectors();

// The selector-registry entries: the main selectors by library kind.
void register_portfolio_selectors();
