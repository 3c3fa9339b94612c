// GetPrinterW and GetPrinterDataW: the printer's properties and data values, answered inside
// the caller's buffer.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel.h"
#include "spooler/printer_registry.h"

namespace kt739::spooler::detail {
namespace {

// Answers printer queries with records whose strings and DEVMODEW lie in the same caller buffer,
// behind the fixed part. A level's answer is laid out first as offsets, which yields the size
// needed; only when the buffer holds that much are the offsets turned into pointers and the bytes
// written. Data values are simply copied out. Both queries find the printer by handle and hold its
// lock while they read its configuration, and the exported functions turn any exception into an
// error code.
constexpr DWORD device_not_selected_timeout = 15000; // ms, the platform's usual values
constexpr DWORD transmission_retry_timeout = 45000;

// Rounds up to a multiple of align, which must not be 0: 13 with align 4 gives 16 / 4 * 4 = 16,
// and 16 stays 16.
std::size_t round_up(std::size_t value, std::size_t align) {
    return (value + align - 1) / align * align;
}

// Places the parts of an answer after its fixed record; offsets are relative to the start of
// the caller's buffer, which the caller aligns as for any record.
class answer_layout {
  public:
    // Pieces start at or after the record's end, so the fixed part at offset 0 is never
    // overlapped.
    explicit answer_layout(std::size_t record_size) : end_(record_size) {}

    // Keeps the pointer and not the bytes: data must stay alive and unchanged until write_parts
    // has run.
    std::size_t place(const void* data, std::size_t size, std::size_t align) {
        end_ = round_up(end_, align);
        pieces_.push_back({end_, data, size});
        end_ += size;
        return pieces_.back().offset;
    }
    std::size_t place_string(const std::u16string& text) {
        // The terminator is counted and copied too: "ab" takes 6 bytes.
        return place(text.c_str(), (text.size() + 1) * sizeof(char16_t), alignof(char16_t));
    }
    std::size_t size() const { return end_; }
    // The buffer must hold size() bytes. Padding between pieces is not written and keeps what the
    // caller had there.
    void write_parts(std::uint8_t* buffer) const {
        for (const piece& p : pieces_) {
            std::memcpy(buffer + p.offset, p.data, p.size);
        }
    }

  private:
    struct piece {
        std::size_t offset;
        const void* data;
        std::size_t size;
    };
    std::size_t end_;
    std::vector<piece> pieces_;
};

// The stored DEVMODEW as handed out: never shorter than the record itself nor than its own
// dmSize + dmDriverExtra claim, so a reader that trusts those fields stays in the answer.
std::vector<std::uint8_t> devmode_answer(const std::vector<std::uint8_t>& stored) {
    std::vector<std::uint8_t> bytes(stored);
    // Growing to a full record first lets the header be read below even when the stored bytes are
    // short or empty.
    if (bytes.size() < sizeof(DEVMODEW)) {
        bytes.resize(sizeof(DEVMODEW), 0);
    }
    DEVMODEW header;
    std::memcpy(&header, bytes.data(), sizeof(header));
    // With dmSize 220, dmDriverExtra 100 and 220 bytes stored, the answer grows to 320, the added
    // bytes zero. Longer stored data is not cut.
    const std::size_t claimed = std::size_t(header.dmSize) + header.dmDriverExtra;
    if (bytes.size() < claimed) {
        bytes.resize(claimed, 0);
    }
    return bytes;
}

struct printer_names {
    std::u16string server; // "\\server", empty for a local printer
    std::u16string printer;
};

// For server "srv" and printer "Laser" the names are "\\srv" and "\\srv\Laser"; without a server
// the printer's name stands alone.
printer_names names_of(const printer_config& config) {
    if (config.server.empty()) {
        return {{}, config.name};
    }
    std::u16string server = u"\\\\" + config.server;
    return {server, server + u"\\" + config.name};
}

LPWSTR string_at(std::uint8_t* buffer, std::size_t offset) {
    return reinterpret_cast<LPWSTR>(buffer + offset);
}

// Lays out level 2 and, when the buffer holds it, writes it. Returns the size needed.
std::size_t answer_level_2(const printer_config& config, std::uint8_t* buffer,
                           std::size_t capacity) {
    // The layout points into names, empty and devmode, so they are locals of the whole function
    // and outlive write_parts.
    const printer_names names = names_of(config);
    const std::u16string empty;
    std::vector<std::uint8_t> devmode;
    answer_layout layout(sizeof(PRINTER_INFO_2W));
    std::size_t devmode_at = 0;
    if (config.devmode) {
        devmode = devmode_answer(*config.devmode);
        devmode_at = layout.place(devmode.data(), devmode.size(), alignof(DEVMODEW));
    }
    // An offset of 0 stands for "no such piece"; no real piece can have it, as the record lies
    // there. The pointer fields below repeat the same test and become null.
    const std::size_t server_at = names.server.empty() ? 0 : layout.place_string(names.server);
    const std::size_t printer_at = layout.place_string(names.printer);
    // One empty string serves every text field that has no configured value, so these pointers are
    // equal but not null.
    const std::size_t empty_at = layout.place_string(empty);
    const std::size_t port_at = layout.place_string(config.port);
    const std::size_t driver_at = layout.place_string(config.driver_name);
    const std::size_t processor_at = layout.place_string(config.print_processor);
    const std::size_t datatype_at = layout.place_string(config.datatype);
    // Nothing has been written at this point, so a caller with too small a buffer finds it
    // untouched and can retry with the returned size.
    if (buffer == nullptr || capacity < layout.size()) {
        return layout.size();
    }
    // Zeroing gives the fields not set below, such as the security descriptor and the job count, a
    // defined value.
    PRINTER_INFO_2W info{};
    info.pServerName = names.server.empty() ? nullptr : string_at(buffer, server_at);
    info.pPrinterName = string_at(buffer, printer_at);
    info.pShareName = string_at(buffer, empty_at);
    info.pPortName = string_at(buffer, port_at);
    info.pDriverName = string_at(buffer, driver_at);
    info.pComment = string_at(buffer, empty_at);
    info.pLocation = string_at(buffer, empty_at);
    info.pDevMode = config.devmode ? reinterpret_cast<DEVMODEW*>(buffer + devmode_at) : nullptr;
    info.pSepFile = string_at(buffer, empty_at);
    info.pPrintProcessor = string_at(buffer, processor_at);
    info.pDatatype = string_at(buffer, datatype_at);
    info.pParameters = string_at(buffer, empty_at);
    info.Attributes = config.attributes;
    info.Priority = 1;
    layout.write_parts(buffer);
    std::memcpy(buffer, &info, sizeof(info));
    return layout.size();
}

// Works in the same two phases as level 2. The port is read straight from config, so the caller's
// lock must cover the whole call.
std::size_t answer_level_5(const printer_config& config, std::uint8_t* buffer,
                           std::size_t capacity) {
    const printer_names names = names_of(config);
    answer_layout layout(sizeof(PRINTER_INFO_5W));
    const std::size_t printer_at = layout.place_string(names.printer);
    const std::size_t port_at = layout.place_string(config.port);
    if (buffer == nullptr || capacity < layout.size()) {
        return layout.size();
    }
    PRINTER_INFO_5W info{};
    info.pPrinterName = string_at(buffer, printer_at);
    info.pPortName = string_at(buffer, port_at);
    info.Attributes = config.attributes;
    info.DeviceNotSelectedTimeout = device_not_selected_timeout;
    info.TransmissionRetryTimeout = transmission_retry_timeout;
    layout.write_parts(buffer);
    std::memcpy(buffer, &info, sizeof(info));
    return layout.size();
}

BOOL fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL get_printer(HANDLE hPrinter, DWORD level, LPBYTE buffer, DWORD capacity, LPDWORD needed) {
    const auto state = find_printer(hPrinter);
    if (!state) {
        return fail(ERROR_INVALID_HANDLE);
    }
    std::lock_guard lock(state->mutex);
    // Counted before the level and pointer checks, so a refused call also uses up a number and can
    // be the one chosen to fail.
    const std::uint64_t call = ++state->get_printer_calls;
    if (call == state->get_printer_fault_at) {
        return fail(ERROR_GEN_FAILURE);
    }
    if (level != 2 && level != 5) {
        return fail(ERROR_INVALID_LEVEL);
    }
    if (needed == nullptr) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // The size is stored on success and on a short buffer alike. The usual probe, a null buffer
    // with capacity 0, thus gets the size together with ERROR_INSUFFICIENT_BUFFER.
    const std::size_t size = level == 2 ? answer_level_2(state->config, buffer, capacity)
                                        : answer_level_5(state->config, buffer, capacity);
    *needed = DWORD(size);
    if (buffer == nullptr || capacity < size) {
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    return TRUE;
}

// Reports its error as the return value and leaves the last error alone, unlike get_printer.
DWORD get_printer_data(HANDLE hPrinter, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                       LPDWORD needed) {
    const auto state = find_printer(hPrinter);
    if (!state) {
        return ERROR_INVALID_HANDLE;
    }
    // A null buffer is accepted only with size 0, which is how a caller asks for the size.
    if (name == nullptr || needed == nullptr || (data == nullptr && size != 0)) {
        return ERROR_INVALID_PARAMETER;
    }
    std::lock_guard lock(state->mutex);
    const auto& values = state->config.data;
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& value) {
        return same_value_name(value.first, name);
    });
    if (found == values.end()) {
        *needed = 0;
        return ERROR_FILE_NOT_FOUND;
    }
    const std::vector<std::uint8_t>& bytes = found->second;
    *needed = DWORD(bytes.size());
    // Type and size are set before the length test, so a caller told ERROR_MORE_DATA has learned
    // both. For an empty value a probe with size 0 already succeeds.
    if (type != nullptr) {
        *type = REG_BINARY;
    }
    if (size < bytes.size()) {
        return ERROR_MORE_DATA;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    return ERROR_SUCCESS;
}

} // namespace
} // namespace kt739::spooler::detail

extern "C" {

KT_EXPORT BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                                  LPDWORD pcbNeeded) {
    try {
        return kt739::spooler::detail::get_printer(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
    } catch (...) {
        // Exceptions must not cross the C interface. Running out of memory while the answer is
        // built is the case expected here.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

KT_EXPORT DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType,
                                       LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    try {
        return kt739::spooler::detail::get_printer_data(hPrinter, pValueName, pType, pData, nSize,
                                                        pcbNeeded);
    } catch (...) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

} // extern "C"
