// On Windows the heap serves every block.
#include "kernel/large_block_port.h"

namespace kt739::kernel::port {

void* map_large_block(std::size_t) noexcept {
    return nullptr;
}

void unmap_large_block(void*, std::size_t) noexcept {}

} // namespace kt739::kernel::port
