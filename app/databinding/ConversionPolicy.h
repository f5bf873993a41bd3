// Text forms of the values kept in preferences and presets.
//
// Every value written as text goes through the conversion policy of its type:
// ToText turns a value into a wide text, FromText turns a wide text back into
// a value or throws BadConversion. Values cross the interface type-erased in
// a TypedValueHolder. Number text never depends on the user's locale.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::Utility {
class NativePicture;
}
namespace Quarn::Brushwerk::Framework {
class IDataFormatter;
}

namespace QrnPref::Detail {

// Thrown (by value, empty) when a text is not a value of the wanted type.
class BadConversion {};

class TypedValueHolder;

// What a holder needs to know of the type it holds.
class ITypeInfo {
 public:
  virtual ~ITypeInfo() = default;
  virtual void CopyConstruct(void* storage, const TypedValueHolder& other) const = 0;
  virtual void Destroy(void* storage) const = 0;
  virtual unsigned Size() const = 0;
  virtual bool IsType(const std::type_info& type) const = 0;
  virtual std::unique_ptr<ITypeInfo> Clone() const = 0;
};

template <typename T>
class TypeInfo final : public ITypeInfo {
 public:
  void CopyConstruct(void* storage, const TypedValueHolder& other) const override;
  void Destroy(void* storage) const override { static_cast<T*>(storage)->~T(); }
  unsigned Size() const override { return sizeof(T); }
  bool IsType(const std::type_info& type) const override { return type == typeid(T); }
  std::unique_ptr<ITypeInfo> Clone() const override { return std::make_unique<TypeInfo<T>>(); }
};

// One value of any type: its bytes (constructed in place in a zero-filled
// buffer) and the type object that copies and destroys them.
class TypedValueHolder {
 public:
  template <typename T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, TypedValueHolder>) explicit TypedValueHolder(
      const T& value)
      : storage_(sizeof(T), 0), type_(std::make_unique<TypeInfo<T>>()) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (type_->IsType(typeid(T))) ::new (static_cast<void*>(storage_.data())) T(value);
  }

  TypedValueHolder(const TypedValueHolder& other)
      : storage_(other.storage_.size(), 0), type_(other.type_ ? other.type_->Clone() : nullptr) {
    if (type_) type_->CopyConstruct(storage_.data(), other);
  }
  // Moving hands the buffer over whole, so the value keeps its address.
  TypedValueHolder(TypedValueHolder&& other) noexcept = default;
  TypedValueHolder& operator=(const TypedValueHolder& other) {
    if (this != &other) {
      TypedValueHolder copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  TypedValueHolder& operator=(TypedValueHolder&& other) noexcept {
    if (this != &other) {
      Release();
      storage_ = std::move(other.storage_);
      type_ = std::move(other.type_);
    }
    return *this;
  }
  ~TypedValueHolder() { Release(); }

  // The value, read as the type that made the holder; another type throws
  // BadConversion.
  template <typename T>
  const T& Get() const {
    if (!type_ || !type_->IsType(typeid(T))) throw BadConversion();
    return *std::launder(reinterpret_cast<const T*>(storage_.data()));
  }

  const ITypeInfo* Type() const { return type_.get(); }

 private:
  void Release() noexcept {
    if (type_) type_->Destroy(storage_.data());
    type_.reset();
    storage_.clear();
  }

  std::vector<unsigned char> storage_;
  std::unique_ptr<ITypeInfo> type_;
};

template <typename T>
void TypeInfo<T>::CopyConstruct(void* storage, const TypedValueHolder& other) const {
  ::new (storage) T(other.Get<T>());
}

class IConversionPolicy {
 public:
  virtual ~IConversionPolicy() = default;
  virtual std::wstring ToText(const TypedValueHolder& value) const = 0;
  // Throws BadConversion when `text` is not a value of the policy's type.
  virtual TypedValueHolder FromText(const std::wstring& text) const = 0;
  // A new policy of the same kind; null for types without a text form.
  virtual std::unique_ptr<IConversionPolicy> Clone() const = 0;
};

// The policy of T; defined (specialised) for every type with a text form.
template <typename T>
class ConversionPolicy;

// Base of the simple policies: Derived supplies static Write and Read.
template <typename T, typename Derived>
class ValueConversionPolicy : public IConversionPolicy {
 public:
  std::wstring ToText(const TypedValueHolder& value) const override {
    return Derived::Write(value.Get<T>());
  }
  TypedValueHolder FromText(const std::wstring& text) const override {
    return TypedValueHolder(Derived::Read(text));
  }
  std::unique_ptr<IConversionPolicy> Clone() const override { return std::make_unique<Derived>(); }
};

// A type without a text form: written as the empty text, read back as the
// default value whatever the text.
template <typename T>
class UnsupportedTypePolicy : public IConversionPolicy {
 public:
  std::wstring ToText(const TypedValueHolder&) const override { return std::wstring(); }
  TypedValueHolder FromText(const std::wstring&) const override { return TypedValueHolder(T{}); }
  std::unique_ptr<IConversionPolicy> Clone() const override { return nullptr; }
};

// --- Shared number-text helpers ------------------------------------------------

// Digits with at most one sign, and that only in front: 7, +7, -7, 007.
bool IsNumberText(const std::wstring& text);
// Not empty, every character one of "0123456789+-dDeE.".
bool IsFloatText(const std::wstring& text);

// The "%d" text of a 32-bit number.
std::wstring FormatInteger(int32_t value);
// A signed decimal within [minimum, maximum]; BadConversion otherwise.
int32_t ParseInteger(const std::wstring& text, int32_t minimum, int32_t maximum);
// An unsigned decimal of 32 bits; a leading minus sign wraps modulo 2^32.
uint32_t ParseUnsigned(const std::wstring& text);
// The locale-independent stream forms of floating-point numbers.
std::wstring FormatFloating(double value);
double ParseDouble(const std::wstring& text);
float ParseFloat(const std::wstring& text);

// --- The policies of the built-in types ------------------------------------------

template <>
class ConversionPolicy<bool> : public ValueConversionPolicy<bool, ConversionPolicy<bool>> {
 public:
  static std::wstring Write(bool value) { return value ? L"1" : L"0"; }
  static bool Read(const std::wstring& text);
};

template <>
class ConversionPolicy<int16_t> : public ValueConversionPolicy<int16_t, ConversionPolicy<int16_t>> {
 public:
  static std::wstring Write(int16_t value) { return FormatInteger(value); }
  static int16_t Read(const std::wstring& text) {
    return static_cast<int16_t>(ParseInteger(text, INT16_MIN, INT16_MAX));
  }
};

// The system's `long` and `int` are both 32 bits.
template <>
class ConversionPolicy<int32_t> : public ValueConversionPolicy<int32_t, ConversionPolicy<int32_t>> {
 public:
  static std::wstring Write(int32_t value) { return FormatInteger(value); }
  static int32_t Read(const std::wstring& text) { return ParseInteger(text, INT32_MIN, INT32_MAX); }
};

// Written with "%d", so values from 2^31 up come out negative and read back
// unchanged.
template <>
class ConversionPolicy<uint32_t>
    : public ValueConversionPolicy<uint32_t, ConversionPolicy<uint32_t>> {
 public:
  static std::wstring Write(uint32_t value) { return FormatInteger(static_cast<int32_t>(value)); }
  static uint32_t Read(const std::wstring& text) { return ParseUnsigned(text); }
};

template <>
class ConversionPolicy<float> : public ValueConversionPolicy<float, ConversionPolicy<float>> {
 public:
  static std::wstring Write(float value) { return FormatFloating(value); }
  static float Read(const std::wstring& text) { return ParseFloat(text); }
};

template <>
class ConversionPolicy<double> : public ValueConversionPolicy<double, ConversionPolicy<double>> {
 public:
  static std::wstring Write(double value) { return FormatFloating(value); }
  static double Read(const std::wstring& text) { return ParseDouble(text); }
};

template <>
class ConversionPolicy<std::wstring>
    : public ValueConversionPolicy<std::wstring, ConversionPolicy<std::wstring>> {
 public:
  static std::wstring Write(const std::wstring& value) { return value; }
  static std::wstring Read(const std::wstring& text) { return text; }
};

// Narrow text in the system encoding.
template <>
class ConversionPolicy<std::string>
    : public ValueConversionPolicy<std::string, ConversionPolicy<std::string>> {
 public:
  static std::wstring Write(const std::string& value);
  static std::string Read(const std::wstring& text);
};

// How a string class becomes a wide text and back.
template <typename S>
struct StringTextForm;

template <>
struct StringTextForm<TVXStringUTF8> {
  static std::wstring ToWide(const TVXStringUTF8& s) { return s.ToWString(); }
  static TVXStringUTF8 FromWide(const std::wstring& w) { return TVXStringUTF8(w); }
};

// Byte strings hold the system encoding.
template <>
struct StringTextForm<TVXDynamicString> {
  static std::wstring ToWide(const TVXDynamicString& s);
  static TVXDynamicString FromWide(const std::wstring& w) { return TVXDynamicString(w); }
};

template <typename S>
class ConversionPolicyString : public IConversionPolicy {
 public:
  std::wstring ToText(const TypedValueHolder& value) const override {
    return StringTextForm<S>::ToWide(value.Get<S>());
  }
  TypedValueHolder FromText(const std::wstring& text) const override {
    return TypedValueHolder(StringTextForm<S>::FromWide(text));
  }
  std::unique_ptr<IConversionPolicy> Clone() const override;
};

template <>
class ConversionPolicy<TVXStringUTF8> : public ConversionPolicyString<TVXStringUTF8> {};
template <>
class ConversionPolicy<TVXDynamicString> : public ConversionPolicyString<TVXDynamicString> {};

template <typename S>
std::unique_ptr<IConversionPolicy> ConversionPolicyString<S>::Clone() const {
  return std::make_unique<ConversionPolicy<S>>();
}

template <>
class ConversionPolicy<Quarn::Brushwerk::Utility::NativePicture*>
    : public UnsupportedTypePolicy<Quarn::Brushwerk::Utility::NativePicture*> {};

template <>
class ConversionPolicy<Quarn::Brushwerk::Framework::IDataFormatter*>
    : public UnsupportedTypePolicy<Quarn::Brushwerk::Framework::IDataFormatter*> {};

// --- Convenience ---------------------------------------------------------------------

template <typename T>
std::wstring ConvertToText(const T& value) {
  ConversionPolicy<T> policy;
  return policy.ToText(TypedValueHolder(value));
}

// Throws BadConversion when `text` is not a value of T.
template <typename T>
T ConvertFromText(const std::wstring& text) {
  ConversionPolicy<T> policy;
  TypedValueHolder holder = policy.FromText(text);
  return holder.Get<T>();
}

}  // namespace QrnPref::Detail
