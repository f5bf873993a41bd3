// The commands a custom palette's buttons hold, and the registry that makes
// one from its class name.
//
// A command performs one action when its button is used (select a library
// item, play a script, run a menu command), supplies the button's icon, and
// writes itself to and reads itself from the palette file. Every line of
// that text ends with one carriage return (13), never a line feed:
//
//   the class name ("Quarn::Brushwerk::Commands::CCmdSetPaper" ...)
//   the icon ("No Icon", or "Has Icon" and its lines, IconText.h)
//   the name, the label
//   the cell: column "*" row "*" span (3*0*1)
//   library commands: the library's file name (UTF-8)
//   a brush command: the variant name; a menu command: the menu key
//
// `ReadPaletteCommand` looks the class line up as it is, else without a
// leading "class ", makes an empty command of that class and lets it read
// its fields. An empty line, or a class the registry does not hold, gives
// none and leaves the text readable: that ends a palette's command list.
//
// Library commands name their library by file name, so a palette keeps
// working after the user switches libraries: executing one opens the right
// library first, found by name and file type in the user's content folder.
// The libraries and their selectors belong to areas above the menus; each
// owner fills its slot of the two registries below from its install
// function. A command whose kind has no owner yet logs "... not available"
// and does nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/menus/CommandTable.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace Quarn::Brushwerk::Commands {

// A palette file's text from a position on. A line ends at a carriage
// return (a line feed is an ordinary character). A read past the end or of
// a line longer than asked fails the stream for good, as an input stream
// does.
class CommandTextInput {
 public:
  explicit CommandTextInput(std::string text) : text_(std::move(text)) {}
  // The next line without its carriage return; false (and the stream
  // failed) at the end of the text or for a line longer than `most`
  // characters, which is then consumed.
  bool ReadLine(std::string* line, size_t most = 255);
  // A number in base 10 or 16 after blanks, carriage returns and line feeds;
  // false and the stream failed when none is there or it overflows 64 bits.
  bool ReadNumber(int base, int64_t* value);
  // Drops the rest of the current line with its carriage return.
  void SkipLine();
  bool Failed() const { return failed_; }
  bool AtEnd() const { return position_ >= text_.size(); }

 private:
  std::string text_;
  size_t position_ = 0;
  bool failed_ = false;
};

// Lines ended by carriage returns.
class CommandTextOutput {
 public:
  void WriteLine(std::string_view line);
  // Text without the line end, for lines written in pieces.
  void Write(std::string_view text) { text_.append(text); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

class CCommand;

// The library kinds whose items a command selects.
enum class LibraryKind : int {
  kBrushCategory = 0,
  kBrushVariant,
  kPaper,
  kPattern,
  kGradient,
  kWeave,
  kNozzle,
  kLook,
  kScript,
};
inline constexpr int kLibraryKinds = 9;

// A library's item chooser of the older palettes: the items' names, labels
// and icons (pixel handles the selector keeps), the selected item, and the
// command that selects an item. Made by the area that owns the library.
class CDropDownListControl {
 public:
  CDropDownListControl() = default;
  CDropDownListControl(const CDropDownListControl&) = delete;
  CDropDownListControl& operator=(const CDropDownListControl&) = delete;
  virtual ~CDropDownListControl() = default;

  virtual int32_t GetItemCount() const = 0;
  // Empty (null) for an item out of range.
  virtual std::string GetItemName(int32_t n) const = 0;
  virtual std::string GetItemLabel(int32_t n) const = 0;
  virtual bw::platform::Handle GetItemData(int32_t n) const = 0;
  virtual int32_t SelectedIndex() const = 0;
  // Selects and redraws the named item; false when the selector lacks it.
  virtual bool SelectByName(const std::string& name) = 0;
  // A new command that selects item n; none when there is no such item.
  virtual std::unique_ptr<CCommand> MakeItemCommand(int32_t n) = 0;
};

// The selector of a kind (made on first use by its owner); null while no
// owner gave one.
using SelectorGetter = std::function<CDropDownListControl*()>;
void set_library_selector(LibraryKind kind, SelectorGetter getter);
CDropDownListControl* library_selector(LibraryKind kind);

// What a library command needs of its library's owner. `current_library`
// is the current library's path or file name (its last path component is
// compared); `open_library` makes the file current and rebuilds the kind's
// selector (false when it cannot be opened: the owner reports that);
// `current_item` is the current item's name; `load_item` makes the named
// item current (recording it when a script is recorded).
struct LibraryItemServices {
  std::function<std::string()> current_library;
  std::function<bool(const std::string& path)> open_library;
  std::function<std::string()> current_item;
  std::function<void(const std::string& name)> load_item;
};
void set_library_item_services(LibraryKind kind, LibraryItemServices services);
const LibraryItemServices* library_item_services(LibraryKind kind);

// The user's content folder that library commands search; empty before the
// content folders are set up. Tests point it elsewhere.
void set_library_search_root(std::string folder);

// The search that every library command's Execute runs: in `folder`, each
// file whose last path component equals `name` ignoring case and whose type
// (probe_file_type; one it cannot read counts as '****') is one of `types`;
// a folder's files before its subfolders, subfolders depth first in the
// order listed. The full path of the first match (and its type in
// `matched`), or empty when none matched or the user cancelled.
std::string find_library_file(const std::string& folder, const std::string& name,
                              const std::vector<uint32_t>& types, uint32_t* matched = nullptr);
// Counts probe_file_type calls (the search probes only name matches).
int64_t library_search_probe_count();

class CCommand {
 public:
  CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;
  virtual ~CCommand() = default;

  // The class name as the registry holds it; empty for the abstract ones.
  virtual const char* ClassName() const { return ""; }
  // Runs the command; false when it could not run.
  virtual bool Execute() = 0;
  // The class name as a line; a class adds its fields after it.
  virtual void Write(CommandTextOutput& out) const;
  // The fields after the class name; false when they cannot be read.
  virtual bool Read(CommandTextInput&) { return true; }
};

class CCustomPalCommand : public CCommand {
 public:
  static constexpr size_t kNameMost = 63;
  static constexpr size_t kLabelMost = 254;

  CCustomPalCommand() = default;
  // Texts longer than their fields are cut to them.
  CCustomPalCommand(std::string_view name, std::string_view label);
  ~CCustomPalCommand() override;

  // Nothing at all when the name is longer than 63 characters.
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;
  // The button follows (or stops following) the command's enabling state.
  virtual void AddListener(palette_obj*) {}
  virtual void RemoveListener(palette_obj*) {}
  // The button's icon: the one the command holds, else a copy of the icon
  // of its selector's first item of the same name (kept from then on);
  // none when there is no such item (the next call looks again).
  bw::platform::Handle GetIcon();
  virtual CDropDownListControl* GetSelector() { return nullptr; }
  // Whether the text written is readable: false for an over-long name.
  virtual bool Writable() const { return name.size() <= kNameMost; }

  // The button's place on its palette grid: -1 until placed; span 0 until
  // placed, then 1 or 2 cells.
  int16_t row = -1;
  int16_t column = -1;
  int16_t span = 0;
  // Owned; disposed of with the command.
  bw::platform::Handle icon = nullptr;
  // System encoding: the item's name, the button's text or help text.
  std::string name;
  std::string label;
};

class CCustomPalLibCommand : public CCustomPalCommand {
 public:
  CCustomPalLibCommand() = default;
  CCustomPalLibCommand(const TVXStringUTF8& library, std::string_view name, std::string_view label)
      : CCustomPalCommand(name, label), library(library) {}
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;
  bool Execute() override;

  // The kind's library and file types; Execute uses them.
  virtual LibraryKind Kind() const = 0;
  virtual std::vector<uint32_t> FileTypes() const = 0;
  CDropDownListControl* GetSelector() override { return library_selector(Kind()); }

  // The library file's name (its last path component).
  TVXStringUTF8 library;
};

#define BW_LIBRARY_COMMAND(Class, kind, ...)                                                 \
  class Class : public CCustomPalLibCommand {                                                \
   public:                                                                                   \
    using CCustomPalLibCommand::CCustomPalLibCommand;                                        \
    const char* ClassName() const override { return "Quarn::Brushwerk::Commands::" #Class; } \
    LibraryKind Kind() const override { return LibraryKind::kind; }                          \
    std::vector<uint32_t> FileTypes() const override { return {__VA_ARGS__}; }               \
  };

BW_LIBRARY_COMMAND(CCmdSetPaper, kPaper, bw::platform::FourCC("QZPP"))
BW_LIBRARY_COMMAND(CCmdSetPattern, kPattern, bw::platform::FourCC("PATL"))
BW_LIBRARY_COMMAND(CCmdSetGrad, kGradient, bw::platform::FourCC("QZGZ"))
BW_LIBRARY_COMMAND(CCmdSetWeave, kWeave, bw::platform::FourCC("QZWZ"))
BW_LIBRARY_COMMAND(CCmdSetNozzle, kNozzle, bw::platform::FourCC("NOZL"))
BW_LIBRARY_COMMAND(CCmdSetBrushLook, kLook, bw::platform::FourCC("QZBL"))
#undef BW_LIBRARY_COMMAND

class CCmdDoScript : public CCustomPalLibCommand {
 public:
  using CCustomPalLibCommand::CCustomPalLibCommand;
  const char* ClassName() const override { return "Quarn::Brushwerk::Commands::CCmdDoScript"; }
  LibraryKind Kind() const override { return LibraryKind::kScript; }
  std::vector<uint32_t> FileTypes() const override {
    return {bw::platform::FourCC("VURE"), bw::platform::FourCC("X4SD")};
  }
  bool Execute() override;
  // The button follows data source 288 ("Script Playing").
  void AddListener(palette_obj* button) override;
  void RemoveListener(palette_obj* button) override;
};

class CCmdSetBrush : public CCustomPalLibCommand {
 public:
  static constexpr size_t kVariantMost = 254;
  CCmdSetBrush() = default;
  // `library` is the brush library's path string; `name` the category.
  CCmdSetBrush(const TVXStringUTF8& library, std::string_view category, std::string_view label,
               std::string_view variant);
  const char* ClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetBrush"; }
  LibraryKind Kind() const override { return LibraryKind::kBrushCategory; }
  std::vector<uint32_t> FileTypes() const override { return {}; }
  // Makes the brush current and chooses the brush tool; an empty variant
  // takes the variant selector's selected item, name and label.
  bool Execute() override;
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;

  // Empty: the category's current variant.
  std::string variant;
};

class CCmdMenuCmd : public CCustomPalCommand {
 public:
  static constexpr size_t kMenuKeyMost = 63;
  CCmdMenuCmd() = default;
  CCmdMenuCmd(std::string_view name, std::string_view label, std::string_view menu_key);
  const char* ClassName() const override { return "Quarn::Brushwerk::Commands::CCmdMenuCmd"; }
  // Runs the command of its menu key by name (CommandTable.h).
  bool Execute() override;
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;
  // The button follows the data source named by the menu key.
  void AddListener(palette_obj* button) override;
  void RemoveListener(palette_obj* button) override;
  bool Writable() const override {
    return CCustomPalCommand::Writable() && menu_key.size() <= kMenuKeyMost;
  }

  // "Group|Item" of the command table.
  std::string menu_key;
};

// Makes one command of its class; the caller owns it. Null when memory is
// lacking.
using CommandFactory = CCommand* (*)();
// Class name (compared byte by byte) to factory.
using PaletteCommandRegistry = std::map<std::string, CommandFactory>;

// The one registry, made empty on first use and never destroyed.
PaletteCommandRegistry& palette_command_registry();
// A name registered again gets the new factory.
void register_palette_command_class(PaletteCommandRegistry& registry, const char* name,
                                    CommandFactory factory);
// The factory under exactly that name, or null.
CommandFactory FindCommandFactory(std::string_view name);
// The nine concrete classes, in their order (the menus' install function).
void RegisterCommandClasses();

// One command from the next line of the text (see above). None when the
// line cannot be read, names no class, or the command's Read fails.
std::unique_ptr<CCommand> ReadPaletteCommand(const PaletteCommandRegistry& registry,
                                             CommandTextInput& in);
inline std::unique_ptr<CCommand> ReadPaletteCommand(CommandTextInput& in) {
  return ReadPaletteCommand(palette_command_registry(), in);
}

// The registry emptied and the nine classes registered again; the
// selectors, library owners and search folder forgotten (tests).
void reset_command_classes_for_tests();

}  // namespace Quarn::Brushwerk::Commands
