// The raster globals record and the raster library's dye tables.
//
// The record holds the compositing state: the kernel and prologue chosen by
// the last selection and the opacity every kernel reads on each call (see
// rip/CompositeMethods.h). It is one record for the whole program, unlocked,
// written on the main thread only. Raster-library calls take its address as
// their first argument and ignore it. Code that composites several layers at
// once takes each selection out of the record as an explicit pass
// (CompositePass in rip/CompositeMethods.h) instead.
#pragma once

#include <cstdint>

// A row kernel: draws `count` source pixels over the destination row in
// place. A count of 0 or less does nothing.
using CompositeKernel = void (*)(uint32_t* destination, const uint32_t* source, int16_t count);

// A prologue run before a kernel on each row: prologue(a, b).
using CompositePrologue = void (*)(int32_t a, int32_t b);

// What a kernel otherwise reads from the record and the dissolve state: the
// opacity, and the draw counter and seed the row's first pixel draws from
// (dissolve rows only). Passed by value; the kernel changes nothing else.
struct CompositeArgs {
  uint16_t opacity = 0;
  uint32_t dissolve_counter = 0;
  int16_t dissolve_seed = 0;
};

// The explicit form of a row kernel: the same bytes as the kernel called
// after the record held `args.opacity` and the prologue stored the counter
// and seed, with no process-wide state read or written. The record goes by
// reference: by value it was put together on the caller's stack field by
// field and read back whole, a store-forwarding stall on every row drawn.
using CompositeArgsKernel = void (*)(uint32_t* destination, const uint32_t* source, int16_t count,
                                     const CompositeArgs& args);

// One row of a vector kernel on the processor's form: count (at least 1)
// source pixels drawn over the destination at the opacity.
using CompositeRowFunction = void (*)(uint32_t* destination, const uint32_t* source, int count,
                                      uint32_t opacity);

struct RIPGlobals {
  CompositeKernel kernel;      // never null: composite_none until a selection
  CompositePrologue prologue;  // null, or dissolve_seed after a dissolve selection
  uint16_t opacity;            // 0xFFFF is full
  // The explicit form of `kernel` as the last selection chose it; null when
  // the kernel was stored directly or the selection has no such form.
  CompositeArgsKernel args_kernel;
};

RIPGlobals* GetRIPGlobals();

// The dye tables of the dye-style kernels: 256 signed 16-bit absorbances by
// channel value, and channel values by a sum of absorbances. Both are owned
// by the rendering layer and live for the process.
struct DyeTables {
  const int16_t* absorption;
  const uint8_t* density;
};

// Start-up hook: stores the two tables (absorption first). Until both are
// set the dye kernels leave their destination unchanged.
void SetDyeTables(RIPGlobals* globals, const int16_t* absorption, const uint8_t* density);

// The tables stored by SetDyeTables (null before).
DyeTables GetDyeTables();

// Tests: no dye tables.
void reset_dye_tables_for_tests();
