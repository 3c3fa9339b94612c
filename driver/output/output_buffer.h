// The output buffer of a device instance and the spooler writes behind it.
#pragma once

#include "device/pdev.h"

// Appends bytes to the printer output: buffered, or straight to the spooler when they could
// never fit. A failed spooler write is latched in JobStatus and silences the rest of the job.
BOOL WriteOutput(PDEV* pdev, const void* bytes, DWORD length);
// Where length bytes can go straight into the output buffer, when WriteOutput would buffer them
// without a flush; null otherwise. Bytes put there count once added with AddOutput.
BYTE* OutputRoom(PDEV* pdev, DWORD length);
void AddOutput(PDEV* pdev, DWORD length);
// Sends the pending bytes; FALSE once any spooler write of the job has failed.
BOOL FlushOutputBuffer(PDEV* pdev);
// Start of work-area region index (0..10); null for an invalid instance or index.
BYTE* GetWorkBuffer(PDEV* pdev, int index);
