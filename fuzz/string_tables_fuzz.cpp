// String files (the resources' XML texts, and the copies a localisation
// folder brings): whatever the file holds, reading it never goes wrong, and
// every entry it gives is looked up again under its own section and key, with
// and without the product placeholders and the menus' first ampersand.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/services/StringTables.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 4; ++mode) {
    StringTables tables;
    (void)tables.ReadText(xml, (mode & 1) != 0, (mode & 2) != 0);
    for (const wchar_t* name : {L"Str#", L"Error Messages", L"General"}) {
      const StringTables::Section* section = tables.FindSection(name);
      if (section == nullptr) continue;
      for (const auto& [key, entry] : *section)
        bwfuzz::Check(tables.Lookup(name, key) == entry.text, "an entry not found under its key");
    }
  }
  return 0;
}
