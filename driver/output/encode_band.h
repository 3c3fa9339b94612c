// The raster encoder of a finished band.
#pragma once

#include "device/pdev.h"

// Encodes and writes every drawn rectangle of the current band as a raster block.
void EncodeBand(PDEV* pdev);
