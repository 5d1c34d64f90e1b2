// Big-endian 16-bit words in the module's byte memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Reads the byte at p as the high half and the next byte as the low half on any host, so bytes 12
// 34 give 0x1234; memcpy avoids an unaligned load.
inline std::uint16_t LoadWord(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
    return v;
}

// Inverse of LoadWord: 0x1234 is written as 12 then 34.
inline void StoreWord(std::uint8_t* p, std::uint16_t v)
{
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap16(v);
    std::memcpy(p, &v, 2);
}
