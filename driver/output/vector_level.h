// The widest vector instructions the processor and its system give the encoder's row loops.
#pragma once

#include "host/win32_types.h"

// The baseline is what every processor the driver runs on has; AVX2 needs the processor's flag
// and the system saving the wide registers.
constexpr DWORD VECTOR_LEVEL_BASELINE = 0;
constexpr DWORD VECTOR_LEVEL_AVX2 = 1;

DWORD DetectVectorLevel();
