// The masked edit field of the layout files: one line of editable text bound
// to a data source. The field's formatter (FormatterObject) turns the
// source's value into the text shown, filters the characters typed and
// turns a committed text back into the value (a numeric formatter clamps it
// to its bounds). The changed event fires, with ChangedArguments holding
// the text, whenever the text shown and the source part ways: on a commit,
// and when a change of the source shows a text other than its own.
//
// Commits come from the platform peer: Enter and Return (FilterKey), the
// loss of focus, and with "live" every edit (OnTextEdited). A commit
// writes only what the user changed: a text equal to the one last shown
// from the source is no edit, so a path shortened to fit ("clip-path",
// "...tail") is never written back over the real path. A text source takes
// the text, then the formatter parses it into the source. The arrow keys
// step a numeric value by the formatter's step within its bounds.
//
// The peer derives from it, makes the native field, shows text (SetText,
// GetText), measures it (Fits) and locks the field when read only. Main
// thread only.
#pragma once

#include <map>
#include <string>

#include "app/databinding/Event.h"
#include "app/framework/FormatterObject.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class MaskedEdit : public Object,
                   public FormatterObject,
                   public IPathDataFormatterHost,
                   public DataBinding::IEventSender {
 public:
  class ChangedArguments : public DataBinding::IEventArguments {
   public:
    explicit ChangedArguments(std::wstring text) : text_(std::move(text)) {}
    const std::wstring& GetText() const { return text_; }

   private:
    std::wstring text_;
  };

  // What the peer does with a key after FilterKey.
  enum class KeyAction : uint8_t {
    kCommitted,  // Enter or Return: committed; clear the focus, consume the key
    kConsumed,   // an arrow that stepped a numeric value
    kPass,       // into the field
    kRefuse      // a character the formatter's filter refuses
  };

  explicit MaskedEdit(IFrameworkObject* parent);

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Create() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  bool HasCaption() override { return true; }
  int32_t GetNormalWidth() override { return 60; }
  int32_t GetNormalHeight() override { return 20; }

  virtual bool IsClipPath() { return clipPath_; }
  // Places the field at `bounds` (absolute lengths) and creates it; the
  // text is not used.
  virtual void CreateWithBounds(const std::wstring& text, const Rect& bounds);
  // These three reach a numeric formatter only.
  virtual void SetRange(float minimum, float maximum);
  virtual void SetPrecision(int16_t precision);
  virtual void SetStep(float step);
  // Raise or lower the bound value by one step within the bounds; false
  // (nothing done) when the formatter is not numeric.
  virtual bool StepUp();
  virtual bool StepDown();

  // --- operations the platform peer provides ---
  virtual void SetText(const std::wstring& text) = 0;
  virtual std::wstring GetText() = 0;

  // --- IPathDataFormatterHost (the peer provides Fits) ---
  bool Shortens() override { return IsClipPath(); }

  // The one way an edit reaches the source.
  void CommitText();
  // The key filter by the whole character code: Enter (3) and Return (13)
  // commit, the up (30) and down (31) arrows step, other codes below 32 and
  // Delete (127) pass, and every other character passes when the
  // formatter's filter accepts it (or there is no filter).
  KeyAction FilterKey(uint32_t code);
  // Every change of the text: commits when the field is live.
  void OnTextEdited();
  // Shows the bound value again (a path shortened anew for a new width)
  // without firing; nothing without a source.
  void ShowSourceValue();

  // The bound source's text: a wide or foundation text source's value,
  // else empty. SetSourceText writes only those two kinds.
  std::wstring GetSourceText();
  void SetSourceText(const std::wstring& text);

  DataBinding::Event& GetChangedEvent() { return changed_; }
  bool IsReadOnly() const { return readOnly_; }
  bool IsLive() const { return live_; }

 private:
  void FireChanged(const std::wstring& text);

  DataBinding::Event changed_;
  bool readOnly_ = false;
  bool clipPath_ = false;
  bool live_ = false;
  std::string changedText_;
  // The text the field last showed from its source.
  std::wstring shownFromSource_;
};

}  // namespace Quarn::Brushwerk::Framework
