// Formatting of printer commands: the job header, page header and page trailer, and the
// raster block commands.
#include "output/printer_commands.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "output/halftone.h"
#include "output/output_buffer.h"

namespace {

constexpr BYTE kStartOfText = 0x02; // starts the job and every page header
constexpr BYTE kCancel = 0x18;
constexpr BYTE kEndOfText = 0x03; // ends every page

// vsnprintf answers the length the full text would have had, so a 40-character result is cut to
// the 31 characters that are really in the buffer. A formatting error gives 0, which WriteOutput
// accepts as nothing to do.
int FormatArguments(char* text, const char* format, va_list arguments) {
    int length = std::vsnprintf(text, COMMAND_TEXT_BYTES, format, arguments);
    if (length < 0) {
        return 0;
    }
    return length < COMMAND_TEXT_BYTES ? length : COMMAND_TEXT_BYTES - 1;
}

BOOL WriteByte(PDEV* pdev, BYTE value) {
    return WriteOutput(pdev, &value, 1);
}

// An offset in 0.1 mm as dots at 12 dots a millimetre, sign first. 64-bit, so that no stored
// or caller value can overflow.
void WriteOffset(PDEV* pdev, LONG tenthsOfMm) {
    // The division drops the fraction towards zero: 25 gives 30 dots, sent as +0030, and -7 gives
    // -8.4, sent as -0008.
    std::int64_t dots = std::int64_t(tenthsOfMm) * 12 / 10;
    // Written apart from the number so that the four padded places hold digits only.
    WriteOutput(pdev, dots < 0 ? "-" : "+", 1);
    WriteCommand(pdev, "%04lld", static_cast<long long>(dots < 0 ? -dots : dots));
}

} // namespace

int FormatCommand(char* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int length = FormatArguments(text, format, arguments);
    va_end(arguments);
    return length;
}

BOOL WriteCommand(PDEV* pdev, const char* format, ...) {
    char text[COMMAND_TEXT_BYTES];
    va_list arguments;
    va_start(arguments, format);
    int length = FormatArguments(text, format, arguments);
    va_end(arguments);
    return WriteOutput(pdev, text, DWORD(length));
}

BOOL WriteJobHeader(PDEV* pdev) {
    if (pdev->ProcessorMismatch != 0) {
        return TRUE;
    }
    return WriteByte(pdev, kStartOfText);
}

void WritePageHeader(PDEV* pdev) {
    // Set before the mismatch test because the halftone routines work through these two pointers
    // even when no header bytes are sent.
    pdev->GrayRow = reinterpret_cast<LONG*>(pdev->HalftoneBuffers[GRAY_ROW_BUFFER]);
    pdev->PackedRow = pdev->HalftoneBuffers[PACKED_ROW_BUFFER];
    if (pdev->ProcessorMismatch != 0) {
        return;
    }
    const PRIVDEVMODE& p = pdev->SettingsPtr->Private;
    WriteByte(pdev, kStartOfText);
    WriteByte(pdev, kCancel);
    WriteOutput(pdev, "\x1B!", 2);
    WriteOffset(pdev, p.OffsetFirst);
    WriteOutput(pdev, ",", 1);
    WriteOffset(pdev, p.OffsetSecond);
    WriteCommand(pdev, "\x1B$%02d", int(p.DollarParameter));
    // Levels other than 1 and 3 fall back to 080. These go out through WriteOutput, since
    // WriteCommand would take the percent sign for a conversion.
    const char* percent = p.PercentLevel == 1   ? "\x1B%060"
                          : p.PercentLevel == 3 ? "\x1B%100"
                                                : "\x1B%080";
    WriteOutput(pdev, percent, 5);
}

// The result is that of the last byte alone; an earlier spooler failure stays latched in
// JobStatus.
BOOL WritePageTrailer(PDEV* pdev) {
    WriteCommand(pdev, "\x1BN%04d", int(pdev->CopyCount));
    return WriteByte(pdev, kEndOfText);
}

BOOL WriteRotation(PDEV* pdev, int turns) {
    return WriteCommand(pdev, "\x1BR%d", turns);
}

BOOL WriteBlockPosition(PDEV* pdev, LONG first, LONG second) {
    return WriteCommand(pdev, "\x1B@%04d,%04d", int(first), int(second));
}

BOOL WriteBlockSize(PDEV* pdev, LONG rowBytes, LONG groups) {
    // The literal is split because f is a hexadecimal digit and would otherwise be read as part of
    // the \x1B escape. A row of 104 bytes in 8 groups is sent as ESC f104,008.
    return WriteCommand(pdev,
                        "\x1B"
                        "f%03d,%03d",
                        int(rowBytes), int(groups));
}
