// Random bytes from the kernel (getrandom), for keys and generated names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fills buffer with size cryptographically secure random bytes. Answers false only when the
// kernel source fails (then the buffer content is unspecified and must not be used).
bool RandomBytes(void* buffer, size_t size);

// A uniformly distributed value below bound (bound > 0), from the same source; falls back to 0
// only when the source fails.
uint32_t RandomBelow(uint32_t bound);

}  // namespace platform
