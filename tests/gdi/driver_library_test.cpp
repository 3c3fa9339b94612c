// Loading a driver library: the entry points called in the loader's order, the hook table
// kept, and every way a load is refused with a message naming the library and the step.
#include <memory>
#include <string>

#include "front_test_support.h"
#include "gdi/library_loader.h"

namespace kt739::gdi::test {
namespace {

// Keeps a library resident while driver_library loads and unloads it, so that its log can be
// read afterwards.
class resident_library {
  public:
    explicit resident_library(const char* path) : handle_(loader::open(path, message_)) {}
    ~resident_library() {
        if (handle_ != nullptr) {
            loader::close(handle_);
        }
    }
    resident_library(const resident_library&) = delete;
    resident_library& operator=(const resident_library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    log_lines log() const {
        return read_log(reinterpret_cast<fixture::log_fn>(loader::symbol(handle_, "fixture_log")));
    }
    void reset_log() const {
        reinterpret_cast<fixture::reset_log_fn>(loader::symbol(handle_, "fixture_reset_log"))();
    }

  private:
    std::string message_;
    void* handle_;
};

// The calls a resident fixture logs while the front loads and unloads it. Where the platform's
// loader runs DllMain itself, it ran when the library first became resident, before the log was
// reset, and the front does not call it.
log_lines front_calls(log_lines lines) {
    if (loader::runs_dll_main) {
        std::erase_if(lines, [](const std::string& line) { return line.starts_with("DllMain"); });
    }
    return lines;
}

const std::string enable_line =
    "DrvEnableDriver version=0x30100 size=" + std::to_string(sizeof(DRVENABLEDATA));

TEST(DriverLibraryTest, LoadsByTheFourExportsAndKeepsTheHookTable) {
    const resident_library resident(KT739_FIXTURE_DRIVER_PATH);
    ASSERT_TRUE(resident.loaded());
    resident.reset_log();
    {
        const driver_library driver(KT739_FIXTURE_DRIVER_PATH);
        EXPECT_EQ(driver.driver_version(), DDI_DRIVER_VERSION_NT5);
        EXPECT_EQ(driver.hooks().size(), 27u);
        EXPECT_EQ(driver.hooks().front().iFunc, INDEX_DrvDisableDriver);
        EXPECT_NE(driver.hook(INDEX_DrvBitBlt), nullptr);
        EXPECT_NE(driver.hook(INDEX_DrvNextBand), nullptr);
        EXPECT_NE(driver.hook(INDEX_DrvTextOut), nullptr);
        EXPECT_EQ(driver.hook(INDEX_DrvDitherColor), nullptr);
        EXPECT_NE(driver.symbol("fixture_log"), nullptr);
        EXPECT_EQ(driver.symbol("no_such_export"), nullptr);
        EXPECT_EQ(resident.log(),
                  front_calls({"DllMain attach", enable_line, "DrvQueryDriverInfo mode=1"}));
    }
    EXPECT_EQ(resident.log(),
              front_calls({"DllMain attach", enable_line, "DrvQueryDriverInfo mode=1",
                           "DrvDisableDriver", "DllMain detach"}));
}

struct refusal_case {
    const char* name;
    const char* path;
    const char* message; // what the error says after "driver <path>: "
    bool fixture;        // a fixture variant whose log can be read
    log_lines calls;     // the entry points it received
};

const refusal_case refusal_cases[] = {
    {"no DrvQueryDriverInfo export",
     KT739_FIXTURE_WITHOUT_QUERY_PATH,
     "missing export DrvQueryDriverInfo",
     true,
     {}},
    {"DrvEnableDriver refuses the engine",
     KT739_FIXTURE_REFUSES_ENABLE_PATH,
     "DrvEnableDriver failed (last error 119)",
     true,
     {"DllMain attach", enable_line, "DllMain detach"}},
    {"DrvQueryDriverInfo answers FALSE",
     KT739_FIXTURE_REFUSES_QUERY_PATH,
     "DrvQueryDriverInfo (user mode) failed (last error 87)",
     true,
     {"DllMain attach", enable_line, "DrvQueryDriverInfo mode=1", "DrvDisableDriver",
      "DllMain detach"}},
    {"DrvQueryDriverInfo answers kernel mode",
     KT739_FIXTURE_KERNEL_MODE_PATH,
     "does not run in user mode (DrvQueryDriverInfo answered 0)",
     true,
     {"DllMain attach", enable_line, "DrvQueryDriverInfo mode=1", "DrvDisableDriver",
      "DllMain detach"}},
    {"a library that is no driver", KT739_PLATFORM_PATH, "missing export DllMain", false, {}},
    {"no library at the path", "/nonexistent/libnodriver.so", "cannot be loaded: ", false, {}},
};

TEST(DriverLibraryTest, RefusesEachBrokenDriverWithAClearError) {
    for (const refusal_case& c : refusal_cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<resident_library> resident;
        if (c.fixture) {
            resident = std::make_unique<resident_library>(c.path);
            ASSERT_TRUE(resident->loaded());
            resident->reset_log();
        }
        try {
            const driver_library driver(c.path);
            ADD_FAILURE() << "the library was accepted";
        } catch (const gdi_error& e) {
            const std::string expected = std::string("driver ") + c.path + ": " + c.message;
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
        if (resident) {
            EXPECT_EQ(resident->log(), front_calls(c.calls));
        }
    }
}

} // namespace
} // namespace kt739::gdi::test
