// Random bytes from getrandom; see PlatformRandom.h.
#include "engine/platform/PlatformRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace platform {

bool RandomBytes(void* buffer, size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    // getrandom may deliver fewer bytes than asked, so the loop advances by what came and asks
    // again for the rest.
    const ssize_t got = getrandom(out, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

uint32_t RandomBelow(uint32_t bound) {
  if (bound <= 1) return 0;
  // Rejection sampling keeps the values uniform.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint32_t value = 0;
    if (!RandomBytes(&value, sizeof value)) return 0;
    // With bound 10 the limit is 4294967290: the six values from there up are redrawn.
    if (value < limit) return value % bound;
  }
}

}  // namespace platform
