// Preset files: the named settings of a group of controls. The objects of a
// layout whose "presetID" names a preset control's identifier are the
// group's members; a preset stores the text form of each member's data
// source.
//
// One file per identifier, "<identifier>.xml" in the folder "Presets" of the
// user's content folder (the workspace folder), laid out as
//   <preset-control ID="...">
//     <preset name="..."> <datasource name="...">text</datasource> ... </preset>
//   </preset-control>
// Other elements and attributes are kept and written back. Names are matched
// as plain texts, so any preset or data-source name works, quotes included.
//
// One serializer per resolved path, cached for the rest of the run
// (ReleasePresetsSerializers frees them, each saving its file). Saving or
// deleting a preset changes the document at once and marks the file: the
// write itself waits for FlushPresetsSerializers (the event loop's idle
// pass, and release), because a preset control saves a snapshot at every
// change of a member, and a synced write per slider step would stall the
// drag. A file that
// cannot be read starts empty; one that did not parse is kept beside the
// new one at the first save. Without a user content folder the document
// lives in memory only: nothing is read from or written to the working
// folder. Main thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/databinding/DataSnapshot.h"

namespace Quarn::Brushwerk::DataBinding {
class DataSourceSerializer;
class IDataSource;
}  // namespace Quarn::Brushwerk::DataBinding

namespace Qrn {
class XmlFile;
}

namespace Quarn::Brushwerk::Framework {

class IFrameworkObject;

class PresetsSerializer : public IPresetsSerializer {
 public:
  // Loads the file at `path` and reads the root's "ID". A file without one
  // (a new file) serves `identifier`, which its first save writes as "ID":
  // otherwise no member could ever be saved into it.
  explicit PresetsSerializer(const std::wstring& path, const std::string& identifier = {});
  // Saves the file, then frees the document.
  ~PresetsSerializer() override;
  PresetsSerializer(const PresetsSerializer&) = delete;
  PresetsSerializer& operator=(const PresetsSerializer&) = delete;

  // The "name" of every "preset" element, in document order (duplicates
  // too; a preset without a name is left out).
  void GetPresetNames(std::vector<std::wstring>& out);
  // Makes the preset current and gives each member of the file's identifier
  // the value stored for its data source.
  void LoadPreset(const std::wstring& presetName);
  // The current preset's value for the data-source name (UTF-8) into the
  // source; nothing when the preset holds none or the source has no text
  // form. A text the source refuses is logged and changes nothing.
  void LoadPresetValue(DataBinding::IDataSource* source, const std::string& dataSourceName);
  // Makes the preset current and stores every member's value under it
  // (members without a serialisable source are skipped); the file is
  // written at the next flush.
  void SavePreset(const std::wstring& presetName) override;
  // Removes the preset when exactly one has that name; the file is written
  // at the next flush in every case.
  void DeletePreset(const std::wstring& presetName) override;

  void ListPresetNames(std::vector<std::wstring>& out) override { GetPresetNames(out); }
  void ApplyPreset(const std::wstring& presetName) override { LoadPreset(presetName); }

  const std::wstring& GetPath() const { return path_; }
  const std::wstring& GetCurrentPresetName() const { return currentPreset_; }
  const std::string& GetIdentifier() const { return identifier_; }
  Qrn::XmlFile* GetFile();

  // Writes the document to its path (creating the "Presets" folder); false
  // when there is no place to write or the write failed.
  bool Save();
  // Writes the file when a save or delete changed it since the last write;
  // true when there was nothing to write or the write succeeded.
  bool SaveIfChanged();
  bool HasUnsavedChanges() const { return unsaved_; }

 private:
  // The document is held by the preference files' serializer, which keeps
  // a damaged original aside before overwriting it.
  std::unique_ptr<DataBinding::DataSourceSerializer> file_;
  // The document without a file: no content folder, or no memory.
  std::unique_ptr<Qrn::XmlFile> memory_;
  std::wstring path_;
  std::wstring currentPreset_;
  std::string identifier_;
  bool unsaved_ = false;
};

// The serializer of "<identifier>.xml", created on first use; never null.
// (Named apart from the data binding's GetPresetsSerializer, which answers
// the interface through the provider this area installs: the two take the
// same argument and cannot be overloads.)
PresetsSerializer* GetFrameworkPresetsSerializer(const std::string& identifier);
// The provider installed for the data sets of the data-binding layer.
IPresetsSerializer* ProvidePresetsSerializer(const std::string& identifier);
// Writes every preset file changed since its last write.
void FlushPresetsSerializers();
// Deletes every serializer in path order (each saves its file).
void ReleasePresetsSerializers();
size_t PresetsSerializerCount();

// `name` becomes "<user content folder>Presets/<name>" when there is a user
// content folder; otherwise it stays as it is (and is then never a file
// path of the working folder: the serializer keeps such a document in
// memory). An empty name stays empty.
void ResolvePresetFilePath(std::wstring& name);

// The preset member registry: identifier to the objects of its group.
using PresetMemberSet = std::set<IFrameworkObject*>;
PresetMemberSet& GetPresetMembers(const std::string& identifier);
// The set when the identifier has one; null otherwise (never creates).
PresetMemberSet* FindPresetMembers(const std::string& identifier);
// Adds the object to the group, then tells the member watcher.
void AddPresetMember(PresetMemberSet& members, const std::string& identifier,
                     IFrameworkObject* object);
// Told the identifier each time an object joins its group: the preset
// controls, which live above this area, watch their members through it.
// Installed by their owner; null removes it.
using PresetMemberWatcher = void (*)(const std::string& identifier);
void SetPresetMemberWatcher(PresetMemberWatcher watcher);
void RemovePresetMember(PresetMemberSet& members, IFrameworkObject* object);
void ReleasePresetMembers();

}  // namespace Quarn::Brushwerk::Framework
