// Preference files: whatever the file holds, reading it never goes wrong,
// a file that loads saves to one that loads the same, and a value written
// and saved always loads back, as written, from a file that a second save
// leaves byte for byte as it is.
#include <sstream>
#include <string>

#include "app/databinding/XmlFile.h"
#include "fuzz/fuzz_support.h"

namespace {

std::wstring Wide(const std::string& path) {
  return std::wstring(path.begin(), path.end());  // the scratch folder is ASCII
}

// The document as text, without its declaration (a save writes a sound one
// in place of the one it read).
std::string Content(Qrn::XmlFile& x) {
  std::ostringstream out;
  for (pugi::xml_node node = x.Document().first_child(); node; node = node.next_sibling())
    if (node.type() != pugi::node_declaration) node.print(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = bwfuzz::ScratchFolder();
  const std::string input = folder + "/Prefs.xml", saved = folder + "/Saved.xml",
                    again = folder + "/Again.xml";
  if (!bwfuzz::WriteBytes(input, data, size)) bwfuzz::Finding("cannot write the input file");

  // A file that loads saves as it read: the saved file loads to the same
  // document ("read, write, read").
  {
    Qrn::XmlFile x(Wide(input));
    if (!x.LoadFailed()) {
      const std::string read = Content(x);
      const std::string plain = folder + "/Plain.xml";
      bwfuzz::Check(x.SaveAs(Wide(plain).c_str()), "a save of a file as read was refused");
      Qrn::XmlFile y(Wide(plain));
      bwfuzz::Check(!y.LoadFailed(), "a file saved as read does not load");
      bwfuzz::Check(Content(y) == read, "a file saved as read loads otherwise");
    }
  }

  const std::wstring names[] = {L"fuzz", L"<>", L"it's"};
  const std::wstring text = L"caf\u00e9 \r\n<&>\t\"'";
  bool written = false;
  {
    Qrn::XmlFile x(Wide(input));
    for (const std::wstring& name : names) {
      bool found = false;
      (void)x.ReadString(Qrn::PrefEntryPath(name), &found);
      (void)x.ReadValue<int32_t>(Qrn::PrefEntryPath(name), &found);
    }
    for (const std::wstring& name : names) x.WriteValue(Qrn::PrefEntryPath(name).c_str(), text);
    bool found = false;
    written = x.ReadString(Qrn::PrefEntryPath(names[0]), &found) == text && found;
    bwfuzz::Check(x.SaveAs(Wide(saved).c_str()), "a save was refused");
  }
  std::string first;
  {
    Qrn::XmlFile y(Wide(saved));
    bwfuzz::Check(!y.LoadFailed(), "a saved file does not load");
    if (written) {
      for (const std::wstring& name : names) {
        bool found = false;
        bwfuzz::Check(y.ReadString(Qrn::PrefEntryPath(name), &found) == text && found,
                      "a saved value reads back otherwise");
      }
    }
    bwfuzz::Check(y.SaveAs(Wide(again).c_str()), "a second save was refused");
    first = bwfuzz::ReadBytes(saved);
  }
  bwfuzz::Check(bwfuzz::ReadBytes(again) == first, "a second save changed the file");
  return 0;
}
