// The paper and weave selectors: the items of the current paper (weave)
// library as cells with their 30 x 30 icon resources ('QZPI', 'QZWI'),
// from which the user picks the current paper (weave). Each kind has a
// main selector, which the palettes and the custom-palette commands use,
// and a second one for the workspace's library lists (for weaves also the
// palette code's); both are made on first use, list the same library and
// are deleted at quit.
//
// A load lists the icons in the file's order and chooses an item: the
// paper chosen last ("current-texture-preview"), else the first; for
// weaves the current weave's name, else the first. A refresh keeps a
// same-named item selected. A library without icons lists nothing and
// chooses nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/menus/PaletteCommands.h"
#include "platform/os/memory.h"
#include "platform/os/startup_steps.h"

inline constexpr int16_t kPaperSelectorSettings = 4;
inline constexpr int16_t kPaperSelectorKind = 3;
inline constexpr int16_t kWeaveSelectorSettings = 8;
inline constexpr int16_t kWeaveSelectorKind = 5;
inline constexpr int16_t kGradSelectorSettings = 7;
inline constexpr int16_t kGradSelectorKind = 6;

// A selector over the icons of one resource-file library.
class CIconLibrarySelector : public Quarn::Brushwerk::Commands::CDropDownListControl {
 public:
  struct CellInfo {
    CellInfo() = default;
    CellInfo(const CellInfo&) = delete;
    CellInfo& operator=(const CellInfo&) = delete;
    ~CellInfo();
    std::string name;  // system encoding
    // The icon as a 30 x 30 pixel block (host-order pixels), owned.
    bw::platform::Handle picture = nullptr;
  };

  int32_t GetItemCount() const override { return int32_t(cells_.size()); }
  std::string GetItemName(int32_t n) const override;
  std::string GetItemLabel(int32_t n) const override { return GetItemName(n); }
  bw::platform::Handle GetItemData(int32_t n) const override;
  int32_t SelectedIndex() const override { return selection_; }
  bool SelectByName(const std::string& name) override;

  // Lists the library's icons and chooses the remembered item.
  void LoadItems();
  // Makes the selected item current and tells the palettes.
  virtual void OnItemChosen() = 0;
  virtual const std::string& LibraryKindName() const = 0;
  // A cell's picture at another size (a new pixel block, the caller's);
  // the current item stays current.
  virtual bw::platform::Handle CellPicture(int32_t n, int16_t width, int16_t height) = 0;

  void SetSelection(int32_t n) { selection_ = n; }
  int16_t SettingsId() const { return settings_id_; }
  int16_t KindCode() const { return kind_code_; }
  int16_t FirstViewModeItem() const { return first_view_mode_item_; }

 protected:
  CIconLibrarySelector(uint32_t icon_type, int16_t settings_id, int16_t kind_code);
  virtual int16_t LibraryFile() const = 0;
  // The name to select after a load (none: the first item).
  virtual std::string RememberedName() const = 0;

  std::vector<std::unique_ptr<CellInfo>> cells_;
  int32_t selection_ = 0;

 private:
  uint32_t icon_type_;
  int16_t settings_id_;
  int16_t kind_code_;
  int16_t first_view_mode_item_ = 2;
};

class CPaperSelector : public CIconLibrarySelector {
 public:
  CPaperSelector();
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  // Chooses the main selector's paper at the selection (both instances list
  // the same library), then notifies "Current Paper" (143).
  void OnItemChosen() override;
  const std::string& LibraryKindName() const override;
  bw::platform::Handle CellPicture(int32_t n, int16_t width, int16_t height) override;

 protected:
  int16_t LibraryFile() const override;
  std::string RememberedName() const override;
};

class CWeaveSelector : public CIconLibrarySelector {
 public:
  CWeaveSelector();
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  // Makes the weave at the selection current, then notifies "Current
  // Weave" (148) and, while the fill uses the weave, "Fill Selector" (365).
  void OnItemChosen() override;
  const std::string& LibraryKindName() const override;
  bw::platform::Handle CellPicture(int32_t n, int16_t width, int16_t height) override;

 protected:
  int16_t LibraryFile() const override;
  std::string RememberedName() const override;
};

class CGradSelector : public CIconLibrarySelector {
 public:
  CGradSelector();
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  // Makes the gradient at the selection current, then notifies "Current
  // Grad" (139) and, while the fill uses the gradient, "Fill Selector"
  // (365).
  void OnItemChosen() override;
  const std::string& LibraryKindName() const override;
  // The cell's gradient drawn whole (64 x 64 or 64 x 32); the current
  // gradient stays current and nothing is recorded.
  bw::platform::Handle CellPicture(int32_t n, int16_t width, int16_t height) override;

 protected:
  int16_t LibraryFile() const override;
  std::string RememberedName() const override;
};

CPaperSelector& GetPaperSelector();
CPaperSelector& get_workspace_paper_selector();
CWeaveSelector& GetWeaveSelector();
CWeaveSelector& GetWeaveSelectorForPalettes();
// The gradient palette's selector and the workspace's.
CGradSelector& GetGradSelector();
CGradSelector& get_workspace_grad_selector();

// Reloads the main selector, keeps the selected name where the library
// still has it, and chooses it.
void refresh_paper_selector();
// Both weave selectors reloaded, the main one keeping its selected name.
void refresh_weave_selector();
// The main gradient selector reloaded, keeping its selected name where the
// library still has it, and that gradient chosen.
void refresh_gradient_selector();

// The paper commands' and the auto-painting reader's choices.
void choose_paper_at(int32_t n);
void select_paper_index(int32_t n);
void select_paper_by_name(const std::string& name);
void select_weave_in_selector(const std::string& name);

// Quit. The weave selectors go with the weave library (teardown 8).
void dispose_paper_selectors();
void dispose_weave_selectors();
void dispose_grad_selectors();
// Teardown 5.
extern const bw::startup::Teardown kPaperSelectorTeardown;

// The selector and item-service registry entries of papers, weaves and
// gradients.
void register_library_selectors();
