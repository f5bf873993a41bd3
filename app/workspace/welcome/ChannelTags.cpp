#include "app/workspace/welcome/ChannelTags.h"

#include <string>

#include "app/services/LanguageSelection.h"
#include "app/services/StringTables.h"

bool CChannelTag::ResolveTag(const char* name, TVXStringUTF8& address) {
  const std::string narrow(name);
  const std::wstring key(narrow.begin(), narrow.end());  // the keys are ASCII
  // A missing entry would read as the tables' placeholder ("~LeftWelcome~"),
  // which is no address: it resolves to nothing, as an empty entry does.
  const StringTableEntry* entry = GetStringTables().Find(L"TokenizedURL", key);
  if (entry == nullptr || entry->text.empty()) return false;
  std::string text = TVXStringUTF8(entry->text).UTF8String();
  substitute_language_code(&text);
  address.SetUTF8(text.c_str());
  return true;
}
