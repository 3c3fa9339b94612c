# Cross-compiling for 32-bit Windows with MinGW-w64's posix thread model, so that std::thread and
# std::mutex exist. Programs built here run under the emulator that KT739_WINDOWS_RUNNER names
# (scripts/windows/run-wine by default), which test discovery and CTest use.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(toolchain i686-w64-mingw32)
set(CMAKE_C_COMPILER ${toolchain}-gcc-posix)
set(CMAKE_CXX_COMPILER ${toolchain}-g++-posix)
set(CMAKE_RC_COMPILER ${toolchain}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${toolchain} ${KT739_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT KT739_WINDOWS_RUNNER)
  set(KT739_WINDOWS_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/run-wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KT739_WINDOWS_RUNNER})
