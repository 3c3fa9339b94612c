// The printer's command language: command formatting, the job and page framing sequences and
// the commands that place and size a raster block.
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

// ESC R: the quarter turns (0..3) of the blocks that follow.
BOOL WriteRotation(PDEV* pdev, int turns);
// ESC @: where the next block's first dot lies, two coordinates in dots.
BOOL WriteBlockPosition(PDEV* pdev, LONG first, LONG second);
// ESC f: the next block's bytes per raster row and its rows in groups of eight.
BOOL WriteBlockSize(PDEV* pdev, LONG rowBytes, LONG groups);
