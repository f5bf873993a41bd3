// What the preference store needs of the application's content folders: the
// name of the default preferences file, the content item that stands for it,
// and the folder in which a new one is created.
//
// The contents manager of the shell installs itself here once its folders
// are set up. Until then (and in programs without one) the default answers
// put the preferences file in the user's configuration folder
// ($XDG_CONFIG_HOME/brushwerk/).
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"

namespace Quarn::Brushwerk::DataBinding {

class IPreferencesContents {
 public:
  virtual ~IPreferencesContents() = default;
  // The file name of the default preferences file ("UserPrefs.xml").
  virtual TVXStringUTF8 GetPreferencesFileName() = 0;
  // Asks the preferences item to provide `name` (which may copy a default
  // into the user's folder); 0 when it then holds the file.
  virtual int16_t OpenPreferencesFile(const TVXStringUTF8& name) = 0;
  // The reference of `name` inside the preferences item's folder.
  virtual int16_t MakePreferencesFileRef(const TVXStringUTF8& name, FSRef& out) = 0;
  // The folder in which a preferences file that does not exist yet is made.
  virtual TVXStringUTF8 GetContentsFolderPath() = 0;
  // Whether the preferences item can be written (both of its folders are
  // valid).
  virtual bool IsPreferencesItemUsable() = 0;
};

// The installed contents (not owned); null restores the default answers.
void SetPreferencesContents(IPreferencesContents* contents);
IPreferencesContents& GetPreferencesContents();
// 0 while the default answers stand, else a number that changes at every
// install: what was worked out from the installed contents holds while it
// stays the same.
uint32_t InstalledPreferencesContentsGeneration();

// The user's configuration folder, with a trailing "/".
TVXStringUTF8 DefaultPreferencesFolderPath();

}  // namespace Quarn::Brushwerk::DataBinding
