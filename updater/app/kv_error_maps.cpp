/*
 * Turns two families of numeric codes into string-table ids: program errors by direct indexing
 * into an array, device sense codes through a hash map expanded from runs of consecutive codes.
 * Both functions return std::nullopt for a code outside their tables, so callers must handle the
 * empty result; kErrDeviceBusy (-71) is one such code.
 */
#include "updater/app/kv_error_maps.h"

#include <unordered_map>

namespace hvx::updater {

std::optional<int> ProgramErrorStringId(int code) {
    // Code 0 down to -60, in order.
    static const int ids[] = {3108, 3109, 3110, 3111, 3112, 3113, 3114, 3115, 3116, 3117, 3118, 3119, 3120,
                              3121, 3122, 3123, 3124, 3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132, 3133,
                              3134, 3135, 3136, 3137, 3170, 3150, 3149, 3174, 3175, 3176, 3178, 3179, 3177,
                              3180, 3195, 3100, 3197, 3210, 3211, 3212, 3213, 3214, 3215, 3216, 3217, 3219,
                              3220, 3221, 3222, 3622, 3623, 3624, 3629, 3634, 3647};
    static_assert(sizeof ids / sizeof ids[0] == 61);
    // This check must come before the negation: it keeps the index within 0 to 60. Code -30, for
    // example, gives ids[30] = 3170.
    if (code > 0 || code < -60)
        return std::nullopt;
    return ids[-code];
}

std::optional<int> SenseStringId(int code) {
    // Codes first to last, both inclusive, take consecutive ids from firstId: 0x303 lies in the
    // run that starts at 0x302 with 3254, so it gives 3255.
    struct Run {
        int first, last, firstId;
    };
    static const Run runs[] = {
        {0x000, 0x000, 3318}, {0x101, 0x10F, 3223}, {0x200, 0x20D, 3238}, {0x210, 0x210, 3252},
        {0x301, 0x301, 3253}, {0x302, 0x303, 3254}, {0x401, 0x428, 3256}, {0x500, 0x515, 3296},
        {0x516, 0x518, 3319}, {0x519, 0x519, 3322}, {0x51A, 0x51A, 3323}, {0x600, 0x60A, 3324},
        {0x60B, 0x60D, 3335}, {0x700, 0x704, 3338}, {0x800, 0x805, 3343}, {0x810, 0x813, 3349},
        {0x820, 0x824, 3353}, {0x830, 0x849, 3358}, {0x850, 0x855, 3384}, {0x860, 0x879, 3390},
        {0x880, 0x885, 3416},
    };
    // Built once into a hash map, as the device reports codes one by one.
    static const std::unordered_map<int, int> map = [] {
        std::unordered_map<int, int> m;
        for (const Run& r : runs)
            for (int c = r.first; c <= r.last; ++c)
                m[c] = r.firstId + (c - r.first);
        return m;
    }();
    auto it = map.find(code);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

}  // namespace hvx::updater
