#pragma once

#include <cstddef>
#include <cstdint>

// The FIT CRC-16 (16-entry nibble table, initial value 0).

// crc updated by one byte, low nibble first.
uint16_t fitCrc16Byte(uint16_t crc, uint8_t byte);

// crc updated by count bytes of data; a count of 0 returns crc.
uint16_t fitCrc16(uint16_t crc, const uint8_t *data, size_t count);
