// The commands a custom palette's buttons hold, and the registry that makes
// one from its class name. A palette file stores each button's command as
// its class name on a line of its own ended by a carriage return (13),
// then the command's own fields, one text a line; `ReadCommand` looks the
// name up (or the rest of a line that begins "class "), makes an empty
// command of that class and lets it read its fields.
//
// Class tree: CCommand (abstract) > CCustomPalCommand (abstract: a command
// that can sit on a palette) > CCustomPalLibCommand (abstract: selects an
// item of a library) > CCmdSetBrush, CCmdSetPaper, CCmdSetPattern,
// CCmdSetGrad, CCmdSetWeave, CCmdSetNozzle, CCmdSetBrushLook and
// CCmdDoScript; CCustomPalCommand > CCmdMenuCmd (runs a menu command by
// its name). Only the nine concrete classes have a name and a factory.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/menus/CommandTable.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/memory.h"

namespace Quarn::Brushwerk::Commands {

// A palette file's text from a position on.
class CommandTextInput {
 public:
  explicit CommandTextInput(std::string text) : text_(std::move(text)) {}
  // The next line without its carriage return; false at the end of the
  // text, or for a line longer than `most` characters (the position then
  // stays after it).
  bool ReadLine(std::string* line, size_t most = 255);
  bool AtEnd() const { return position_ >= text_.size(); }

 private:
  std::string text_;
  size_t position_ = 0;
};

// Lines ended by carriage returns.
class CommandTextOutput {
 public:
  void WriteLine(std::string_view line);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A library's item chooser of the older palettes.
class CDropDownListControl;

class CCommand {
 public:
  CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;
  virtual ~CCommand() = default;

  // The class name as the registry holds it; empty for the abstract ones.
  virtual const char* GetClassName() const { return ""; }
  // Runs the command; false when it could not run.
  virtual bool Execute() = 0;
  // The class name as a line; a class adds its fields after it.
  virtual void Write(CommandTextOutput& out) const;
  // The fields after the class name; false when they cannot be read.
  virtual bool Read(CommandTextInput&) { return true; }
};

struct CommandCell {
  int16_t h = -1;
  int16_t v = -1;
};

class CCustomPalCommand : public CCommand {
 public:
  CCustomPalCommand() = default;
  ~CCustomPalCommand() override;

  // The item name (at most 63 characters) and text (at most 255) as lines.
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;
  // Binding to the palette button that shows the command, and undoing it.
  virtual void Attach(palette_obj*) {}
  virtual void Detach(palette_obj*) {}
  // The button's picture: the one the command holds (null when it has none).
  virtual bw::platform::Handle GetPicture() { return picture; }
  // The library selector of the command's kind; null while the older
  // palettes' selectors are not built.
  virtual CDropDownListControl* GetSelector() { return nullptr; }

  // Where the button sits on its palette: (-1, -1) until it is placed.
  CommandCell cell;
  // Grid cells the button covers, 1 or 2 once placed.
  int16_t cellSpan = 0;
  // Owned; disposed of with the command.
  bw::platform::Handle picture = nullptr;
  std::string itemName;
  std::string itemText;
};

class CCustomPalLibCommand : public CCustomPalCommand {
 public:
  // The library's name as a line after the item's.
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;
  // Library items cannot be chosen yet: the libraries' selectors are not
  // built, so the command answers false.
  bool Execute() override { return false; }

  TVXStringUTF8 libraryName;
};

class CCmdSetPaper : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetPaper"; }
};

class CCmdSetPattern : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetPattern"; }
};

class CCmdSetGrad : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetGrad"; }
};

class CCmdSetWeave : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetWeave"; }
};

class CCmdSetNozzle : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetNozzle"; }
};

class CCmdSetBrushLook : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override {
    return "Quarn::Brushwerk::Commands::CCmdSetBrushLook";
  }
};

class CCmdDoScript : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdDoScript"; }
};

class CCmdSetBrush : public CCustomPalLibCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdSetBrush"; }
  // The variant's text (at most 255 characters) as a line after the
  // library's.
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;

  std::string variantText;
};

class CCmdMenuCmd : public CCustomPalCommand {
 public:
  const char* GetClassName() const override { return "Quarn::Brushwerk::Commands::CCmdMenuCmd"; }
  // Runs the menu command of that name or key (CommandTable.h).
  bool Execute() override;
  void Write(CommandTextOutput& out) const override;
  bool Read(CommandTextInput& in) override;

  std::string commandName;
};

// Makes one command of its class; the caller owns it.
using CommandFactory = CCommand* (*)();
// Class name (compared byte by byte) to factory.
using CommandFactoryRegistry = std::map<std::string, CommandFactory>;

// The one registry, made empty on first use and never destroyed.
CommandFactoryRegistry& GetCommandFactoryRegistry();
// A name registered again gets the new factory.
void RegisterCommandFactory(CommandFactoryRegistry& registry, const char* name,
                            CommandFactory factory);
// The factory under exactly that name, or null.
CommandFactory FindCommandFactory(std::string_view name);
// The nine concrete classes, in their order (the menus' install function).
void RegisterCommandClasses();

// One command from the next line of the text: the class line (at most 255
// characters) looked up as it is, else without a leading "class "; then the
// command's Read. Null when the text ends, the line is too long, no factory
// is found or Read fails.
std::unique_ptr<CCommand> ReadCommand(CommandTextInput& in);

// The registry emptied and the nine classes registered again (tests).
void reset_command_classes_for_tests();

}  // namespace Quarn::Brushwerk::Commands
