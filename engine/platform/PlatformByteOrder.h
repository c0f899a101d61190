// The byte order of everything the engine stores: every multi-byte number in a container, table,
// index or BLOB file is little-endian, whatever the machine. These are the only loads and stores
// of such numbers; the layouts name them after their fields (Get32, PutI32, ...) by aliases.
// On a little-endian machine each is a plain copy, so a field read costs no more than a cast.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace byteorder {

// The value of type T (an integer or floating-point type) stored little-endian at p.
template <typename T>
inline T Load(const uint8_t* p) {
  static_assert(std::is_arithmetic_v<T>);
  T v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&v, bytes, sizeof v);
  }
  return v;
}

// Stores v little-endian at p.
template <typename T>
inline void Store(uint8_t* p, T v) {
  static_assert(std::is_arithmetic_v<T>);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = bytes[sizeof(T) - 1 - i];
  }
}

inline uint16_t LoadU16(const uint8_t* p) { return Load<uint16_t>(p); }
inline int16_t LoadI16(const uint8_t* p) { return Load<int16_t>(p); }
inline uint32_t LoadU32(const uint8_t* p) { return Load<uint32_t>(p); }
inline int32_t LoadI32(const uint8_t* p) { return Load<int32_t>(p); }
inline uint64_t LoadU64(const uint8_t* p) { return Load<uint64_t>(p); }
inline int64_t LoadI64(const uint8_t* p) { return Load<int64_t>(p); }
inline double LoadF64(const uint8_t* p) { return Load<double>(p); }

inline void StoreU16(uint8_t* p, uint16_t v) { Store(p, v); }
inline void StoreU32(uint8_t* p, uint32_t v) { Store(p, v); }
inline void StoreI32(uint8_t* p, int32_t v) { Store(p, v); }
inline void StoreU64(uint8_t* p, uint64_t v) { Store(p, v); }
inline void StoreI64(uint8_t* p, int64_t v) { Store(p, v); }
inline void StoreF64(uint8_t* p, double v) { Store(p, v); }

}  // namespace byteorder
