// Typed attributes of user-interface objects, and value bindings.
//
// An attribute is a value holder, the reader of its text in a layout file and
// a listener of a data source, in one of three states:
//   - private (from construction): the value lives in its own unnamed
//     source, which nothing listens to, so writes never call the owner;
//   - bound, after a "data-source: name;" text naming a source of its type:
//     reads and writes go to the shared source (two-way) and every change of
//     it calls the owner's callback (never at the moment of binding);
//   - unbound, after a "data-source:" text naming no usable source: reads
//     give the zero value and writes are ignored (a source of another type
//     is still listened to and still calls the owner). Only a new
//     "data-source:" text binds it again.
// A plain text is converted by the attribute's type and written; a text the
// type cannot read throws QrnPref::Detail::BadConversion and changes nothing.
// A "proxy-dispatcher:" text is the layout reader's and is left alone here,
// and so is a "Group|Item" text given to a bool attribute: it is the command
// key whose enabled state the layout reader makes the object follow, not a
// bad boolean.
//
// A value binding (AttributeBinding) holds no value: once bound to a named
// source it copies each value of the source into a variable of its owner
// and then calls the owner's callback, at once when it binds and on every
// later change (one-way).
//
// The value source of an attribute is never the listener's current source
// seen by the data-source machinery (IDataListener::GetDataSource): the two
// differ for an unbound attribute that listens to a source of another type,
// and the listener's own record is what lets a source detach it. A shared
// source that dies before the attribute clears that record, and the
// attribute then reads as unbound. Main thread only.
#pragma once

#include <string>
#include <type_traits>

#include "app/databinding/Attributable.h"
#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/TableStrings.h"
#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::DataBinding {

// A listener that forwards every change to a member of its owner.
template <class Owner>
class ReflectBinding : public IDataListener {
 public:
  using Callback = void (Owner::*)(IDataSource*);

  explicit ReflectBinding(Owner* owner = nullptr, Callback callback = nullptr)
      : owner_(owner), callback_(callback) {}

  // Stores owner and callback and listens to `source` (told at once with
  // `notifyNow`); false for a null source. An earlier source is left by the
  // source machinery itself, which keeps one source per listener.
  bool Bind(IDataSource* source, Owner* owner, Callback callback, bool notifyNow) {
    owner_ = owner;
    callback_ = callback;
    if (source == nullptr) return false;
    source->AddListener(this, notifyNow);
    return true;
  }

  void OnDataChanged(IDataSource* source) override {
    if (owner_ != nullptr && callback_ != nullptr) (owner_->*callback_)(source);
  }

 protected:
  Owner* owner_;
  Callback callback_;
};

// The XML Schema type of an attribute's value: "xs:string" unless the type
// has a more precise built-in name.
template <typename T>
class AttributeType : public IAttributeType {
 public:
  std::string GetTypeName() const override {
    if constexpr (std::is_same_v<T, bool>) return "xs:boolean";
    if constexpr (std::is_same_v<T, int32_t>) return "xs:long";
    if constexpr (std::is_same_v<T, float>) return "xs:float";
    if constexpr (std::is_same_v<T, double>) return "xs:double";
    return "xs:string";
  }
  bool IsStandardType() const override { return true; }
  XmlNode* CreateSchemaNode() const override { return nullptr; }
};

// How a plain attribute text becomes a value: the preference conversion of
// the type; a wide text is a localised-text key.
template <typename T>
struct AttributeText {
  static T Read(const std::wstring& text) { return QrnPref::Detail::ConvertFromText<T>(text); }
};
template <>
struct AttributeText<std::wstring> {
  static std::wstring Read(const std::wstring& text) {
    return Utility::GetTableStringWide(GetStringTables(), text, L'|');
  }
};

template <typename T, class Owner>
class Attribute : public IAttribute, public ReflectBinding<Owner> {
 public:
  using Callback = typename ReflectBinding<Owner>::Callback;

  // Registers itself in `map` (when given) under `name`; the default lives
  // in a private source.
  Attribute(const std::string& name, const T& initial, IAttributable* map = nullptr,
            Owner* owner = nullptr, Callback callback = nullptr)
      : ReflectBinding<Owner>(owner, callback), source_(new DataSource<T>("", initial, false)) {
    if (map != nullptr) map->AddAttribute(name, this);
  }
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;
  // The private source goes; a shared one only loses this listener (in the
  // listener's own destructor).
  ~Attribute() override {
    if (owns_) delete source_;
  }

  void SetFromText(const std::wstring& text) override {
    if (IsDataSourceReferenceWide(text)) {
      BindTo(text);
      return;
    }
    if (text.find(L"proxy-dispatcher:") != std::wstring::npos) return;
    if constexpr (std::is_same_v<T, bool>) {
      if (text.find(L'|') != std::wstring::npos) return;
    }
    SetValue(AttributeText<T>::Read(text));
  }
  const IAttributeType& GetType() const override { return type_; }

  // The source values are read from and written to: the private one, the
  // shared one of a binding, or null when unbound.
  TypedDataSource<T>* GetValueSource() const {
    if (owns_) return source_;
    if (source_ == nullptr ||
        const_cast<Attribute*>(this)->IDataListener::GetDataSource() == nullptr)
      return nullptr;
    return source_;
  }
  bool IsBound() const { return !owns_ && GetValueSource() != nullptr; }

  T GetValue() const {
    const TypedDataSource<T>* source = GetValueSource();
    return source != nullptr ? source->GetValue() : T{};
  }
  void SetValue(const T& value) {
    if (TypedDataSource<T>* source = GetValueSource()) source->SetValue(value);
  }

 private:
  static bool IsDataSourceReferenceWide(const std::wstring& text) {
    return text.find(L"data-source:") != std::wstring::npos;
  }

  void BindTo(const std::wstring& text) {
    if (owns_) delete source_;
    owns_ = false;
    source_ = nullptr;
    if (IDataSource* previous = this->IDataListener::GetDataSource())
      previous->RemoveListener(this);
    std::wstring name;
    if (!Framework::GetKeyedValueWide(text, L"data-source:", L';', name)) return;
    IDataSource* source = FindOrCreateDataSourceW(GetDataSourceCollection(), name);
    if (!this->Bind(source, this->owner_, this->callback_, false)) return;
    source_ = dynamic_cast<TypedDataSource<T>*>(source);
  }

  TypedDataSource<T>* source_;
  AttributeType<T> type_;
  bool owns_ = true;
};

template <typename T, class Owner>
class AttributeBinding : public ReflectBinding<Owner> {
 public:
  using Callback = typename ReflectBinding<Owner>::Callback;

  AttributeBinding() = default;

  // The data-source text the layout reader stored; bound at creation.
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetName() const { return name_; }
  bool HasName() const { return !name_.empty(); }

  // Listens to the source named by `text` ("data-source: name;" or a bare
  // name) and copies its present value into `target` and calls the owner
  // before returning. False, with the stored name unchanged, when no source
  // has that name.
  bool Bind(const std::string& text, T* target, Owner* owner, Callback callback) {
    target_ = target;
    std::string name = text;
    if (text.find("data-source:") != std::string::npos) {
      std::string keyed;
      if (GetKeyedValue(text, "data-source:", ';', keyed)) name = keyed;
    }
    IDataSource* source = FindOrCreateDataSource(GetDataSourceCollection(), name);
    if (!ReflectBinding<Owner>::Bind(source, owner, callback, true)) return false;
    name_ = name;
    return true;
  }

  // The source of the stored name, looked up anew; null when there is none
  // or it holds another type.
  TypedDataSource<T>* GetTypedSource() const {
    if (name_.empty()) return nullptr;
    return dynamic_cast<TypedDataSource<T>*>(
        FindOrCreateDataSource(GetDataSourceCollection(), name_));
  }

  void OnDataChanged(IDataSource* source) override {
    if (auto* typed = dynamic_cast<TypedDataSource<T>*>(source); typed != nullptr && target_)
      *target_ = typed->GetValue();
    ReflectBinding<Owner>::OnDataChanged(source);
  }

 private:
  T* target_ = nullptr;
  std::string name_;
};

}  // namespace Quarn::Brushwerk::DataBinding
