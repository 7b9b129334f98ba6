#pragma once

#include "training/formats/fitmessagelayout.h"

#include <cstdint>
#include <cstring>

// Member-wise equality over the fields a file carries, through the layout
// the codec itself uses.
template <typename Msg>
bool sameFields(const Msg &a, const Msg &b, uint16_t global)
{
    const FitMessageLayout *layout = FitMessageLayout::forGlobal(global);
    const auto *pa = reinterpret_cast<const char *>(&a);
    const auto *pb = reinterpret_cast<const char *>(&b);
    for (int i = 0; i < layout->fieldCount; ++i) {
        const FitMessageLayout::Field &f = layout->fields[i];
        if (f.kind != FitMessageLayout::WriteOnly && std::memcmp(pa + f.offset, pb + f.offset, f.width) != 0)
            return false;
    }
    return true;
}
