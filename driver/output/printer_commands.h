// The printer's command language: command formatting and the job and page framing sequences.
#pragma once

#include "device/pdev.h"

constexpr int COMMAND_TEXT_BYTES = 32;

// printf-formats one command into a buffer of COMMAND_TEXT_BYTES; returns its length without
// the terminator, which is never sent.
int FormatCommand(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats a command and writes it with one WriteOutput call.
BOOL WriteCommand(PDEV* pdev, const char* format, ...) __attribute__((format(printf, 2, 3)));

BOOL WriteJobHeader(PDEV* pdev);
void WritePageHeader(PDEV* pdev);
BOOL WritePageTrailer(PDEV* pdev);
