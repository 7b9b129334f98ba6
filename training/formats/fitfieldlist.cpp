/*
 * Keeps distinct field numbers in the order they were first added, capped at kCapacity; both
 * functions ignore a null list.
 */
#include "training/formats/fitfieldlist.h"

#include <algorithm>
#include <iterator>

void fitFieldListClear(FIT_FIELD_LIST *list)
{
    if (!list)
        return;
    list->count = 0;
    std::fill(std::begin(list->fields), std::end(list->fields), uint8_t(0));
}

void fitFieldListAppend(FIT_FIELD_LIST *list, uint8_t fieldNumber)
{
    if (!list || list->count >= FIT_FIELD_LIST::kCapacity)
        return;
    const uint8_t *end = list->fields + list->count;
    // A repeated number is dropped, so each number keeps its first position.
    if (std::find(static_cast<const uint8_t *>(list->fields), end, fieldNumber) != end)
        return;
    list->fields[list->count++] = fieldNumber;
}
