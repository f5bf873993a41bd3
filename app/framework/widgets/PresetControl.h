// The preset control of the layout tag "preset-control": named snapshots of
// the values of a group of objects (those whose "presetID" is the control's
// "ID"), kept in the presets file of that ID. It builds, beside itself in its
// parent, a container with an optional label, a combo box listing the
// presets and, unless "custom" is "false", an add and a delete button and two
// dividers. The list and the selected name are the "<ID>-Content" and
// "<ID>-Selected" sources of its data set; choosing a name applies that
// preset.
//
// When a member's value changes while no preset is being applied, the
// control saves the current values as a snapshot named from
// "PresetsModifiedString" and selects it; choosing another preset deletes
// the snapshot again. Only a snapshot this control saved is ever deleted
// that way, so a user's preset whose name happens to look like one is safe.
//
// The "Add Preset" and "Delete Preset" dialogs are the windows area's,
// which fills the dialog runner from its install function; without one the
// buttons log and do nothing. Every control shares the one "Add-Preset-Name"
// source the dialog's field is bound to. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSnapshot.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;
class ComboBox;

// How a preset dialog ended.
enum class PresetDialogAnswer { kUnavailable, kCancelled, kAccepted };
// Runs the dialog layout of that name modally: kAccepted when its default
// (OK) button ended it, kUnavailable when there is no such layout.
using PresetDialogRunner = PresetDialogAnswer (*)(const std::string& layoutName);
// Installed by the owner of the dialogs; null removes it.
void SetPresetDialogRunner(PresetDialogRunner runner);
PresetDialogAnswer RunPresetDialog(const std::string& layoutName);

// The one "Add-Preset-Name" source, made on first use.
DataBinding::DataSource<std::wstring>& GetAddPresetNameSource();

class PresetControl : public Object {
 public:
  explicit PresetControl(IFrameworkObject* parent);
  ~PresetControl() override;

  // --- Object ---
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  // Binds to the selected source (which applies it), applies the default,
  // builds the children, registers under the ID and attaches to the members
  // that finished before it.
  void Create() override;
  // Object's flow, then the two buttons beside the combo box.
  bool FlowChildren() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }

  // Listens to the data source of every member of the group, then applies
  // the selected preset again.
  virtual void AttachObjectListeners();

  // The button actions.
  void AddPreset();
  void DeletePreset();
  // False when a preset (its shown name) already has that name.
  bool IsPresetNameFree(const std::wstring& name);
  // Re-reads and publishes the names and applies `name` (the default when it
  // is not found, is empty or is the default's shown name).
  void SelectPreset(const std::wstring& name);

  DataSet& GetPresetSet() { return presetSet_; }
  IFrameworkObject* GetContainer() const { return container_; }
  IFrameworkObject* GetLabel() const { return label_; }
  ComboBox* GetCombo() const { return combo_; }
  Button* GetAddButton() const { return addButton_; }
  Button* GetDeleteButton() const { return deleteButton_; }
  bool IsCustom() const { return custom_; }
  bool IsShowingModified() const { return showingModified_; }
  const std::wstring& GetModifiedSuffix() const { return modifiedSuffix_; }
  const std::wstring& GetDefaultDisplayName() const { return defaultDisplayName_; }
  size_t ListenerCount() const { return objectListeners_.size(); }

 private:
  class PresetObjectsListener : public DataBinding::IDataListener {
   public:
    void SetControl(PresetControl* control) { control_ = control; }
    void OnDataChanged(DataBinding::IDataSource* source) override;

   private:
    PresetControl* control_ = nullptr;
  };
  class ClickAddPresetButton : public DataBinding::EventResponder {
   public:
    explicit ClickAddPresetButton(PresetControl* control) : EventResponder(""), control_(control) {}
    void OnClick(DataBinding::IEventSender*, DataBinding::IEventArguments*) override {
      control_->AddPreset();
    }

   private:
    PresetControl* control_;
  };
  class ClickDeletePresetButton : public DataBinding::EventResponder {
   public:
    explicit ClickDeletePresetButton(PresetControl* control)
        : EventResponder(""), control_(control) {}
    void OnClick(DataBinding::IEventSender*, DataBinding::IEventArguments*) override {
      control_->DeletePreset();
    }

   private:
    PresetControl* control_;
  };

  void BuildChildren();
  void DetachObjectListeners();
  void OnMemberChanged();
  Button* MakeButton(DataBinding::IEventResponder* responder, const wchar_t* toolTipKey);
  // The stored name of a shown one (the same text unless it was localised).
  std::wstring StoredName(const std::wstring& shown) const;
  std::wstring ModifiedName(const std::wstring& name) const;
  void SetSelected(const std::wstring& name);

  DataSet presetSet_;
  IFrameworkObject* container_ = nullptr;
  IFrameworkObject* label_ = nullptr;
  ComboBox* combo_ = nullptr;
  Button* addButton_ = nullptr;
  Button* deleteButton_ = nullptr;
  bool showingModified_ = false;
  bool applying_ = false;
  bool custom_ = true;
  std::string id_;
  std::string spacingText_;
  std::wstring defaultDisplayName_;
  std::wstring defaultName_;
  std::wstring modifiedText_;
  std::wstring modifiedSuffix_;
  // The snapshot this control saved last: the only one it deletes unasked.
  std::wstring savedSnapshot_;
  // Shown (localised) name to the name stored in the file.
  std::map<std::wstring, std::wstring> storedNames_;
  std::vector<std::unique_ptr<PresetObjectsListener>> objectListeners_;
  ClickAddPresetButton addResponder_;
  ClickDeletePresetButton deleteResponder_;
};

// The control registered under the ID, or null.
PresetControl* FindPresetControl(const std::string& id);
// Registers the "preset-control" tag and the member hook; from the area's
// install function.
void register_preset_control();
void reset_preset_controls_for_tests();

}  // namespace Quarn::Brushwerk::Framework
