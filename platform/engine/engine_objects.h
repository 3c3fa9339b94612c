// The engine's object model in one include: surfaces, palettes, colour translations, clip
// objects and devices, the handle table that validates them, and pixel access.
#pragma once

#include "engine/clip_object.h"
#include "engine/device_object.h"
#include "engine/engine_memory.h"
#include "engine/object_registry.h"
#include "engine/palette.h"
#include "engine/pixel_access.h"
#include "engine/rect_util.h"
#include "engine/region.h"
#include "engine/surface_object.h"
#include "engine/xlate_object.h"
