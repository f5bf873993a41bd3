// When the Shapes menu's items are enabled, and the shape tests the menus
// ask about as numbered conditions.
//
// The shapes answer conditions 48 to 52 (53, Release Compound, is answered
// beside its command): 48 a shape layer is selected, 49 the selected points
// are two end points that can be joined, 50 at least two points are
// selected, 51 the selected layers can be blended, 52 two selected layers
// can form a compound shape. Each answers 1 or 0.
//
// An item's rule lists the conditions it needs (any answer but 0) and those
// that must answer exactly 1: Average Points, Make and Release Compound and
// Blend stay off on an answer 2, which a provider-less condition gives.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "app/menus/CommandEnablers.h"

inline constexpr int16_t kConditionShapeLayerSelected = 48;
inline constexpr int16_t kConditionEndpointsJoinable = 49;
inline constexpr int16_t kConditionTwoPointsSelected = 50;
inline constexpr int16_t kConditionShapesBlendable = 51;
inline constexpr int16_t kConditionCompoundPossible = 52;
inline constexpr int16_t kConditionCompoundSelected = 53;

struct ShapeCommandRule {
  const char* key;
  Quarn::Brushwerk::Menus::EnableRule rule;
  // Conditions that must answer exactly 1.
  Quarn::Brushwerk::Menus::ConditionList exactly;
};

// The rules of the Shapes menu's items, Show Shape Marquee's aside (its
// enabler also swaps the item text).
std::span<const ShapeCommandRule> shape_command_rules();

bool shape_rule_allows(
    const ShapeCommandRule& rule,
    Quarn::Brushwerk::Menus::ConditionAnswer answer = &Quarn::Brushwerk::Menus::IsCommandAvailable);

// Show Shape Marquee: enabled with a document and a selected shape; its
// text says what choosing it will do.
void enable_shape_marquee_item(Quarn::Brushwerk::Menus::CommandEnableRecord& record);

// Gives the Shapes menu's records their enablers, Convert To Layer its
// handler, and registers the condition providers. Runs after the shapes'
// own command registrations.
void register_shape_command_rules();
