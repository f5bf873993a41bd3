// The light factor of impasto shading for a run of normal words (see
// CEmap::shade in platform/renderer.h): with gx and gy the normal's signed
// 16-bit slopes over 256 times the relief and (lx, ly, lz) the unit light,
//
//   dot = -gx lx - gy ly + lz        facing = dot > 0
//   lit = dot / (sqrt(gx gx + gy gy + 1) lz)
//
// in double precision, in that order of operations. The vector form
// (Highway, run-time dispatch) gives bit-identical values to the scalar one,
// which stays as the reference the tests hold it to. `lit` is meaningful
// only where `facing` is 1.
#pragma once

#include <cstdint>

namespace Renderer {

struct ImpastoLight {
  double relief = 1.0;
  double lx = 0.0, ly = 0.0, lz = 1.0;
};

void impasto_light(const ImpastoLight& light, const uint32_t* normals, int count, double* lit,
                   uint8_t* facing);
void impasto_light_scalar(const ImpastoLight& light, const uint32_t* normals, int count,
                          double* lit, uint8_t* facing);

// One normal, scalar.
inline bool impasto_light_one(const ImpastoLight& light, uint32_t normal, double* lit) {
  const double gx = int32_t(int16_t(uint16_t(normal & 0xFFFF))) / 256.0 * light.relief;
  const double gy = int32_t(int16_t(uint16_t(normal >> 16))) / 256.0 * light.relief;
  const double dot = -gx * light.lx - gy * light.ly + light.lz;
  if (!(dot > 0.0)) return false;
  *lit = dot / (__builtin_sqrt(gx * gx + gy * gy + 1.0) * light.lz);
  return true;
}

}  // namespace Renderer
