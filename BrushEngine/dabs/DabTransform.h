// The two 2 x 2 matrices between dab space and pen space, from the current
// variant's base angle t and thinness h (16.16 rows a b c d):
//   pen space: {cos t, -sin t, sin t / h, cos t / h}, which takes a dab
//     offset into the unrotated, unsqueezed pen;
//   dab:       {cos t, h sin t, -sin t, h cos t}, its inverse, the stroke's
//     spacing transform at stroke start.
// Both start as the identity. Main thread only.
#pragma once

#include <cstdint>

// Recomputes both from the current variant (nothing without one). sin and
// cos are taken in double precision and held in single precision, the
// entries are formed in single precision and each is scaled by the
// truncating 16.16 rule. A thinness below 0.01 (0 included) counts as 0.01,
// as the dab outline holds it, so no entry is ever infinite.
void update_dab_transform();
const int32_t* pen_space_transform();
const int32_t* dab_transform();

void reset_dab_transform_for_tests();
