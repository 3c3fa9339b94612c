// Everything the driver sees of the platform.
#pragma once

#include "host/ddi_hooks.h"
#include "host/ddi_types.h"
#include "host/devmode.h"
#include "host/engine.h"
#include "host/kernel.h"
#include "host/spooler.h"
#include "host/wide_string.h"
#include "host/win32_types.h"
