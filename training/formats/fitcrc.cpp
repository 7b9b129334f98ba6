#include "training/formats/fitcrc.h"

#include <array>

namespace {
constexpr uint16_t kNibbleTable[16] = {
    0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
    0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400,
};

constexpr uint16_t updateNibble(uint16_t crc, uint8_t nibble)
{
    const uint16_t tmp = kNibbleTable[crc & 0xF];
    crc = uint16_t((crc >> 4) & 0x0FFF);
    return uint16_t(crc ^ tmp ^ kNibbleTable[nibble & 0xF]);
}

constexpr uint16_t updateByte(uint16_t crc, uint8_t byte)
{
    return updateNibble(updateNibble(crc, byte & 0xF), uint8_t(byte >> 4));
}

// Two nibble steps per byte fold into one lookup of (crc ^ byte) & 0xFF; the
// table is derived from the nibble routine, so both give the same CRC.
constexpr std::array<uint16_t, 256> makeByteTable()
{
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = updateByte(0, uint8_t(i));
    return table;
}

constexpr std::array<uint16_t, 256> kByteTable = makeByteTable();
} // namespace

uint16_t fitCrc16Byte(uint16_t crc, uint8_t byte)
{
    return updateByte(crc, byte);
}

uint16_t fitCrc16(uint16_t crc, const uint8_t *data, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        crc = uint16_t((crc >> 8) ^ kByteTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}
