#include "app/framework/widgets/MaskedEdit.h"

#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace {

constexpr uint32_t kMaskedEditTextStyle = 4;

constexpr uint32_t kEnter = 3, kReturn = 13, kUpArrow = 30, kDownArrow = 31, kDelete = 127;

}  // namespace

MaskedEdit::MaskedEdit(IFrameworkObject* parent) : Object(parent) {
  SetTextStyle(kMaskedEditTextStyle);
}

void MaskedEdit::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  readOnly_ = attributes["read-only"] == "true";
  clipPath_ = attributes["clip-path"] == "true";
  live_ = attributes["live"] == "true";
  changedText_ = attributes["onChanged"];
  ReadFormatterAttributes(attributes);
  if (!changedText_.empty()) db::AttachResponderByName(nullptr, changedText_, &changed_);
}

void MaskedEdit::Create() {
  ConnectFormatter(this);
  Object::Create();
}

void MaskedEdit::CreateWithBounds(const std::wstring&, const Rect& bounds) {
  X().Set(bounds.x);
  Y().Set(bounds.y);
  Width().Set(bounds.width);
  Height().Set(bounds.height);
  Create();
}

std::wstring MaskedEdit::GetSourceText() {
  db::IDataSource* source = GetDataSource();
  if (auto* wide = dynamic_cast<db::TypedDataSource<std::wstring>*>(source))
    return wide->GetValue();
  if (auto* utf8 = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source))
    return utf8->GetValue().ToWString();
  return {};
}

void MaskedEdit::SetSourceText(const std::wstring& text) {
  db::IDataSource* source = GetDataSource();
  if (auto* wide = dynamic_cast<db::TypedDataSource<std::wstring>*>(source))
    wide->SetValue(text);
  else if (auto* utf8 = dynamic_cast<db::TypedDataSource<TVXStringUTF8>*>(source))
    utf8->SetValue(TVXStringUTF8(text));
}

void MaskedEdit::FireChanged(const std::wstring& text) {
  ChangedArguments arguments(text);
  changed_.Fire(this, &arguments);
}

void MaskedEdit::OnDataSourceChanged(db::IDataSource* source) {
  const std::wstring before = GetText();
  if (source != nullptr) {
    shownFromSource_ = Format(source, this);
    SetText(shownFromSource_);
  }
  // A numeric source has no text of its own, so the source text alone
  // would announce every commit twice; only a text that really changed
  // is news.
  const std::wstring after = GetText();
  if (GetSourceText() != before && after != before) FireChanged(after);
}

void MaskedEdit::CommitText() {
  const std::wstring text = GetText();
  // No edit since the source was shown (a shortened path among them), or
  // the source holds the text already: nothing to write.
  if (text == shownFromSource_ || text == GetSourceText()) return;
  SetSourceText(text);
  FireChanged(text);
  db::IDataSource* source = GetDataSource();
  Parse(text, source);
  // A clamped value equal to the stored one notifies nobody; the field
  // must still stop showing the refused text.
  if (source != nullptr && GetText() != Format(source, this)) OnDataSourceChanged(source);
}

void MaskedEdit::ShowSourceValue() {
  if (db::IDataSource* source = GetDataSource()) {
    shownFromSource_ = Format(source, this);
    SetText(shownFromSource_);
  }
}

void MaskedEdit::OnTextEdited() {
  if (live_) CommitText();
}

MaskedEdit::KeyAction MaskedEdit::FilterKey(uint32_t code) {
  if (code == kEnter || code == kReturn) {
    CommitText();
    return KeyAction::kCommitted;
  }
  if (code == kUpArrow) return StepUp() ? KeyAction::kConsumed : KeyAction::kPass;
  if (code == kDownArrow) return StepDown() ? KeyAction::kConsumed : KeyAction::kPass;
  if (code < 32 || code == kDelete) return KeyAction::kPass;
  auto* filter = dynamic_cast<IMaskedEditDataFilter*>(GetFormatter());
  if (filter == nullptr || filter->AcceptsCharacter(static_cast<wchar_t>(code)))
    return KeyAction::kPass;
  return KeyAction::kRefuse;
}

void MaskedEdit::SetRange(float minimum, float maximum) {
  if (INumericalMaskDataFormatter* numeric = GetNumericalFormatter()) {
    numeric->SetMaximum(maximum);
    numeric->SetMinimum(minimum);
  }
}

void MaskedEdit::SetPrecision(int16_t precision) {
  if (INumericalMaskDataFormatter* numeric = GetNumericalFormatter())
    numeric->SetPrecision(precision);
}

void MaskedEdit::SetStep(float step) {
  if (INumericalMaskDataFormatter* numeric = GetNumericalFormatter()) numeric->SetStep(step);
}

bool MaskedEdit::StepUp() {
  INumericalMaskDataFormatter* numeric = GetNumericalFormatter();
  if (numeric == nullptr) return false;
  numeric->Increment(GetDataSource());
  return true;
}

bool MaskedEdit::StepDown() {
  INumericalMaskDataFormatter* numeric = GetNumericalFormatter();
  if (numeric == nullptr) return false;
  numeric->Decrement(GetDataSource());
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
