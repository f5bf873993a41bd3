// Whole-record operations on brush variants: whether two variants are the
// same brush, the parameters in which one differs from another (reported as
// brush-control parameter values, so that a variant change can be recorded
// as brush-control records), and the conversion of a brush record of the
// older library format into a variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/services/Status.h"

struct brush_variant;

// True when the two records are different brushes: the name, any integer,
// code, flag word or boolean differs, or a float differs by more than
// 0.00001. The version and the plug-in identity are not compared.
bool CompareVariants(const brush_variant& a, const brush_variant& b);

// The three reports of DiffVariantParameters: the context, the parameter id
// and the first record's value (a 16-bit integer, a 16.16 number or a text).
struct VariantDiffReports {
  void (*report_int)(void* context, int16_t id, int16_t value) = nullptr;
  void (*report_fixed)(void* context, int16_t id, int32_t value) = nullptr;
  void (*report_text)(void* context, int16_t id, std::string_view text) = nullptr;
};

// Reports every brush-control parameter in which `first` differs from
// `second`, in the brush controls' order, with the first record's value.
void DiffVariantParameters(const brush_variant& first, void* context, const brush_variant& second,
                           const VariantDiffReports& reports);

// One row of the difference order: the parameter id, the field's attribute
// (null for the "build" row) and how its value is passed.
enum class VariantDiffKind : uint8_t {
  kFixedOfFloat,  // the float as 16.16, rounded half up and truncated
  kInt,           // the integer
  kFixedOfInt,    // the integer shifted left by 16
  kFlagBit,       // 0 or 1: one bit of a flag word
  kBuild,         // 0, once any row above it was reported
  kPenType,       // the method, or its plug-in's identifier
};
struct VariantDiffRow {
  int16_t id;
  const char* attribute;
  VariantDiffKind kind;
  uint32_t bit;  // kFlagBit only
};
std::span<const VariantDiffRow> variant_diff_rows();

// The size of a brush record of the older library format, big-endian.
constexpr size_t kLegacyVariantRecordSize = 452;

// Fills `v` from a legacy brush record (big-endian, at least
// kLegacyVariantRecordSize bytes) and names it `name` (up to 63 bytes).
// False, leaving `v` alone, when the record is too short. The variant
// holds only what its definition file holds (conform_variant_to_definition,
// VariantXml.h): a value the file cannot hold (a method or profile without
// a name, a float that is not finite) takes its default, and `replaced`
// (when given) then says which attributes ("Brush Values Replaced", the
// attributes as its detail); it is a success otherwise.
bool ConvertLegacyVariant(brush_variant* v, std::span<const uint8_t> legacy, std::string_view name,
                          Status* replaced = nullptr);

// Brings a converted record from its legacy version to the current meaning
// of every field.
void UpgradeLegacyVariant(brush_variant* v);
