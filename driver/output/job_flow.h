// The steps of the document, page and band flow shared by its hooks.
#pragma once

#include "device/pdev.h"

// Encodes the current band when its table entry asks for it.
void FinishBand(PDEV* pdev);
// Writes the page trailer and marks the page closed.
void FinishPage(PDEV* pdev);
// Moves to the next band; at the end of the page closes it and answers (-1, -1).
POINTL AdvanceBand(PDEV* pdev);
