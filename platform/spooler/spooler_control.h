// Printers of the spooler stand-in, and the sinks that receive the bytes WritePrinter is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/spooler.h"

namespace kt739::spooler {

// Where a printer's bytes go. A sink is called for one printer at a time.
class sink {
  public:
    virtual ~sink() = default;
    // Takes up to count bytes; returns how many it took, or nullopt when the write failed.
    virtual std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) = 0;
};

// Keeps every byte in memory (tests).
class memory_sink final : public sink {
  public:
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override;
    std::vector<std::uint8_t> bytes() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> data_;
};

// Writes to a file the platform opened, through the C runtime's descriptor and never in text
// mode; made only by the sinks below, from a path or standard output.
class descriptor_sink : public sink {
  public:
    ~descriptor_sink() override;
    descriptor_sink(const descriptor_sink&) = delete;
    descriptor_sink& operator=(const descriptor_sink&) = delete;
    // One write: a short count is passed on as a partial write, for the caller to continue.
    std::optional<std::size_t> write(const std::uint8_t* bytes, std::size_t count) override;
    // Closes the file now, when the sink owns it, and answers the error the system reported for
    // what it had not yet written, if any; later writes fail.
    std::error_code close();

  protected:
    descriptor_sink(int fd, bool owns);

  private:
    int fd_;
    bool owns_;
};

// Creates or truncates a file. Throws std::system_error naming the path when it cannot be opened.
class file_sink final : public descriptor_sink {
  public:
    explicit file_sink(const std::string& path);
};

// Opens an existing file or device node (a printer port, a pipe) for writing, never creating or
// truncating one. Throws std::system_error naming the path when it cannot be opened.
class device_sink final : public descriptor_sink {
  public:
    explicit device_sink(const std::string& path);
};

// Writes to the program's standard output, in binary mode, and leaves it open.
class standard_output_sink final : public descriptor_sink {
  public:
    standard_output_sink();
};

// How a printer's WritePrinter misbehaves, for tests of the driver's write loop.
struct write_script {
    std::size_t max_bytes_per_call = SIZE_MAX; // accept at most this many bytes a call
    std::uint64_t fail_call = 0;               // this call (1 = the next one) fails; 0 never
    bool fail_after = false;                   // ...and every call after it fails too
    bool zero_bytes = false;                   // every call succeeds having taken nothing
};

struct printer_config {
    std::u16string name = u"KT739";
    std::u16string server; // empty: a local printer
    std::u16string port = u"USB001";
    std::u16string driver_name = u"KT739";
    std::u16string print_processor = u"winprint";
    std::u16string datatype = u"RAW";
    DWORD attributes = 0;
    std::optional<std::vector<std::uint8_t>> devmode; // stored DEVMODEW with driver-extra bytes
    std::map<std::u16string, std::vector<std::uint8_t>> data; // printer data values
};

// Registers a printer and returns its handle (what the driver receives as hDriver). The handle
// is an identifier, never an address, and is not reused after remove_printer. Without a sink
// the printer gets a memory_sink. A stored devmode that is empty counts as none.
HANDLE add_printer(printer_config config, std::shared_ptr<sink> out = nullptr);
// The calls below ignore a handle that names no printer (get_sink answers nullptr, the
// counters 0).
void remove_printer(HANDLE printer);
void set_sink(HANDLE printer, std::shared_ptr<sink> out);
std::shared_ptr<sink> get_sink(HANDLE printer);
// Replaces the printer's stored DEVMODEW (nullopt: none) or one printer data value.
void set_stored_devmode(HANDLE printer, std::optional<std::vector<std::uint8_t>> devmode);
void set_printer_data(HANDLE printer, const std::u16string& name, std::vector<std::uint8_t> bytes);
void remove_printer_data(HANDLE printer, const std::u16string& name);
// The script's call numbers count from the WritePrinter call after this one.
void set_write_script(HANDLE printer, write_script script);
// Makes the nth GetPrinterW call from now on this printer fail with ERROR_GEN_FAILURE
// (1 = the next one; 0 cancels).
void fail_get_printer_call(HANDLE printer, std::uint64_t n);
// WritePrinter and GetPrinterW calls made on this printer so far, failed ones included.
std::uint64_t write_calls(HANDLE printer);
std::uint64_t get_printer_calls(HANDLE printer);

} // namespace kt739::spooler
