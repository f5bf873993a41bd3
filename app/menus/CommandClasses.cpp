#include "app/menus/CommandClasses.h"

namespace Quarn::Brushwerk::Commands {

namespace command_classes {
namespace {

constexpr size_t kItemNameMost = 63;
constexpr size_t kTextMost = 255;
constexpr std::string_view kClassPrefix = "class ";

template <class T>
CCommand* make() {
  return new T();
}

// The name each class gives, taken from a temporary object as the classes
// themselves answer it.
template <class T>
void register_class() {
  const T probe;
  RegisterCommandFactory(GetCommandFactoryRegistry(), probe.GetClassName(), &make<T>);
}

bool read_text(CommandTextInput& in, size_t most, std::string* out) {
  return in.ReadLine(out, most);
}

}  // namespace
}  // namespace command_classes

bool CommandTextInput::ReadLine(std::string* line, size_t most) {
  if (AtEnd()) return false;
  size_t end = text_.find('\r', position_);
  if (end == std::string::npos) end = text_.size();
  const size_t length = end - position_;
  const size_t start = position_;
  position_ = end < text_.size() ? end + 1 : end;
  if (length > most) return false;
  line->assign(text_, start, length);
  return true;
}

void CommandTextOutput::WriteLine(std::string_view line) {
  text_.append(line);
  text_.push_back('\r');
}

void CCommand::Write(CommandTextOutput& out) const {
  out.WriteLine(GetClassName());
}

CCustomPalCommand::~CCustomPalCommand() {
  if (picture != nullptr) bw::platform::DisposeHandle(picture);
  picture = nullptr;
}

void CCustomPalCommand::Write(CommandTextOutput& out) const {
  CCommand::Write(out);
  out.WriteLine(itemName);
  out.WriteLine(itemText);
}

bool CCustomPalCommand::Read(CommandTextInput& in) {
  using namespace command_classes;
  return read_text(in, kItemNameMost, &itemName) && read_text(in, kTextMost, &itemText);
}

void CCustomPalLibCommand::Write(CommandTextOutput& out) const {
  CCustomPalCommand::Write(out);
  out.WriteLine(libraryName.UTF8String());
}

bool CCustomPalLibCommand::Read(CommandTextInput& in) {
  using namespace command_classes;
  if (!CCustomPalCommand::Read(in)) return false;
  std::string name;
  if (!read_text(in, kTextMost, &name)) return false;
  libraryName.AssignUTF8(name.c_str());
  return true;
}

void CCmdSetBrush::Write(CommandTextOutput& out) const {
  CCustomPalLibCommand::Write(out);
  out.WriteLine(variantText);
}

bool CCmdSetBrush::Read(CommandTextInput& in) {
  using namespace command_classes;
  return CCustomPalLibCommand::Read(in) && read_text(in, kTextMost, &variantText);
}

bool CCmdMenuCmd::Execute() {
  if (commandName.empty()) return false;
  return Menus::execute_command_by_name(commandName, nullptr, 0, 0);
}

void CCmdMenuCmd::Write(CommandTextOutput& out) const {
  CCustomPalCommand::Write(out);
  out.WriteLine(commandName);
}

bool CCmdMenuCmd::Read(CommandTextInput& in) {
  using namespace command_classes;
  return CCustomPalCommand::Read(in) && read_text(in, kTextMost, &commandName);
}

CommandFactoryRegistry& GetCommandFactoryRegistry() {
  // Never destroyed: commands may be read while other objects go away at exit.
  static auto* registry = new CommandFactoryRegistry();
  return *registry;
}

void RegisterCommandFactory(CommandFactoryRegistry& registry, const char* name,
                            CommandFactory factory) {
  registry[std::string(name)] = factory;
}

CommandFactory FindCommandFactory(std::string_view name) {
  const CommandFactoryRegistry& registry = GetCommandFactoryRegistry();
  const auto found = registry.find(std::string(name));
  return found != registry.end() ? found->second : nullptr;
}

void RegisterCommandClasses() {
  using namespace command_classes;
  register_class<CCmdSetBrush>();
  register_class<CCmdSetPaper>();
  register_class<CCmdSetPattern>();
  register_class<CCmdSetGrad>();
  register_class<CCmdSetWeave>();
  register_class<CCmdSetNozzle>();
  register_class<CCmdSetBrushLook>();
  register_class<CCmdDoScript>();
  register_class<CCmdMenuCmd>();
}

std::unique_ptr<CCommand> ReadCommand(CommandTextInput& in) {
  using namespace command_classes;
  std::string line;
  if (!in.ReadLine(&line, kTextMost)) return nullptr;
  CommandFactory factory = FindCommandFactory(line);
  if (factory == nullptr && line.starts_with(kClassPrefix))
    factory = FindCommandFactory(std::string_view(line).substr(kClassPrefix.size()));
  if (factory == nullptr) return nullptr;
  std::unique_ptr<CCommand> command(factory());
  if (!command->Read(in)) return nullptr;
  return command;
}

void reset_command_classes_for_tests() {
  GetCommandFactoryRegistry().clear();
  RegisterCommandClasses();
}

}  // namespace Quarn::Brushwerk::Commands
