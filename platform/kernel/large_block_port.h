// Where the largest blocks come from: a file per platform, large_block_posix.cpp or
// large_block_windows.cpp. A card's surface or photo is written end to end once; mapped on
// 2 MiB pages, its first writes take one page fault where 4 KiB pages take 512.
#pragma once

#include <cstddef>

namespace kt739::kernel::port {

// Blocks of at least this many bytes are asked of map_large_block first.
constexpr std::size_t large_block_bytes = std::size_t{1} << 20;

// A zero-filled block of `bytes` (at least large_block_bytes), or nullptr where the platform
// has no such blocks or none to give, for the heap to serve instead.
void* map_large_block(std::size_t bytes) noexcept;
// Gives back a block map_large_block made for that many bytes.
void unmap_large_block(void* block, std::size_t bytes) noexcept;

} // namespace kt739::kernel::port
