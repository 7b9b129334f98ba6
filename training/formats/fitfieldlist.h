#pragma once

#include <cstdint>

// The record message's field numbers, in the order the writer emits them.
struct FIT_FIELD_LIST {
    static constexpr int kCapacity = 50;
    uint8_t count = 0;
    uint8_t fields[kCapacity] = {};
};

// Empties the list.
void fitFieldListClear(FIT_FIELD_LIST *list);

// Appends a field number unless the list is full or already holds it.
void fitFieldListAppend(FIT_FIELD_LIST *list, uint8_t fieldNumber);
