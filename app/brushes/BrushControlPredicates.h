// Questions the brush controls ask of a variant record.
#pragma once

struct brush_variant;

// Whether the paper grain controls apply to the variant: never for the
// blend types, always for the digital oil tool, otherwise for the dab types
// below 5 and the rendered pattern-opacity source, unless its method
// ignores the grain.
bool variant_uses_grain(const brush_variant& v);
