// The profiles of every profiles page: sets P (KD-6530, KD-6710) and Q (R42,
// R45, R42QS) with seven profiles, RVT71 with four and R41 with two. Texts are
// catalog keys, marked for extraction; the car profiles' descriptions name the
// model, so each model has its own keys.

#include "setup_tool/pages/profile_sets.h"

#include <algorithm>
#include <initializer_list>

#ifndef wxTRANSLATE
// Only marks a literal for extraction and returns it unchanged, so the tables hold untranslated
// keys. Line breaks, spaces and doubled ampersands belong to the key: changing any of them here
// without the catalogs makes the lookup miss.
#define wxTRANSLATE(text) text
#endif

namespace hvx::setup {
namespace {

// A profile's bytes from byte 0 on; every further byte 0xFF.
settings_block preset(std::initializer_list<int> bytes) {
    // Starting from the unset block leaves bytes the list does not reach at 0xFF: a list of 15
    // values fills bytes 0 to 14 and byte 15 onwards stays unset. The index is not checked, so a
    // list must not be longer than the block, and each value must fit in a byte.
    settings_block block = unset_block();
    std::size_t i = 0;
    for (int b : bytes)
        block[i++] = static_cast<std::uint8_t>(b);
    return block;
}

using car_texts = std::array<const char*, 3>;

// Car profiles' descriptions naming the KD-6530.
const car_texts kd6530_texts{
    wxTRANSLATE("When KD-6530 is connected to the lighter through\nthe 5V car adapter, KD-6530 will automatically\nstart recording when car is stopped, and stop\nrecording once car is started. Together with\nvibration-triggering, this mode is best used for\nfighting against car theft."),
    wxTRANSLATE("When KD-6530 is connected to the lighter through\nthe 5V car adapter, KD-6530 will automatically\nstart recording when car is started and stop\nrecording when car is stopped."),
    wxTRANSLATE("When KD-6530 is connected to the lighter through\nthe 5V car adapter, KD-6530 will automatically\nstart recording when car is started and keep\nrecording even when car is stopped. Protect your\ncar anytime."),
};
// Car profiles' descriptions naming the KD-6710.
const car_texts kd6710_texts{
    wxTRANSLATE("When KD-6710 is connected to the lighter through\nthe 5V car adapter, KD-6710 will automatically\nstart recording when car is stopped, and stop\nrecording once car is started. Together with\nvibration-triggering, this mode is best used for\nfighting against car theft."),
    wxTRANSLATE("When KD-6710 is connected to the lighter through\nthe 5V car adapter, KD-6710 will automatically\nstart recording when car is started and stop\nrecording when car is stopped."),
    wxTRANSLATE("When KD-6710 is connected to the lighter through\nthe 5V car adapter, KD-6710 will automatically\nstart recording when car is started and keep\nrecording even when car is stopped. Protect your\ncar anytime."),
};
// Car profiles' descriptions naming the R42.
const car_texts r42_texts{
    wxTRANSLATE("When R42 is connected to the lighter through the\n5V car adapter, R42 will automatically start\nrecording when car is stopped, and stop recording\nonce car is started. Together with vibration-\ntriggering, this mode is best used for fighting\nagainst car theft."),
    wxTRANSLATE("When R42 is connected to the lighter through the\n5V car adapter, R42 will automatically start\nrecording when car is started and stop recording\nwhen car is stopped."),
    wxTRANSLATE("When R42 is connected to the lighter through the\n5V car adapter, R42 will automatically start\nrecording when car is started and keep recording\neven when car is stopped. Protect your car\nanytime."),
};
// Car profiles' descriptions naming the R45.
const car_texts r45_texts{
    wxTRANSLATE("When R45 is connected to the lighter through the\n5V car adapter, R45 will automatically start\nrecording when car is stopped, and stop recording\nonce car is started. Together with vibration-\ntriggering, this mode is best used for fighting\nagainst car theft."),
    wxTRANSLATE("When R45 is connected to the lighter through the\n5V car adapter, R45 will automatically start\nrecording when car is started and stop recording\nwhen car is stopped."),
    wxTRANSLATE("When R45 is connected to the lighter through the\n5V car adapter, R45 will automatically start\nrecording when car is started and keep recording\neven when car is stopped. Protect your car\nanytime."),
};
// Car profiles' descriptions naming the R42QS.
const car_texts r42qs_texts{
    wxTRANSLATE("When R42QS is connected to the lighter through the\n5V car adapter, R42QS will automatically start\nrecording when car is stopped, and stop recording\nonce car is started. Together with vibration-\ntriggering, this mode is best used for fighting\nagainst car theft."),
    wxTRANSLATE("When R42QS is connected to the lighter through the\n5V car adapter, R42QS will automatically start\nrecording when car is started and stop recording\nwhen car is stopped."),
    wxTRANSLATE("When R42QS is connected to the lighter through the\n5V car adapter, R42QS will automatically start\nrecording when car is started and keep recording\neven when car is stopped. Protect your car\nanytime."),
};

// Shared by the car sets and the RVT71 set, so a change to this title or its text shows up in both
// kinds. The wording must therefore not name a model.
const char* const MOTION_TITLE = wxTRANSLATE("Motion-Trigger\nSecurity");
const char* const MOTION_TEXT = wxTRANSLATE(
    "Used to safeguard your home or shop. Starts\nrecording once motion is detected. Save memory\nand easy to know when events happen.");
// The doubled ampersand is wx label syntax for one visible "&"; a single one would mark a keyboard
// shortcut.
const char* const MOTION_VOICE_TITLE = wxTRANSLATE("Motion-Trigger\n&& Voice-Trigger\nSecurity");
const char* const MOTION_VOICE_TEXT = wxTRANSLATE(
    "Used to safeguard your home or shop. Starts\nrecording once motion or voice is detected. Save\nmemory and easy to know when events happen.");
// Used by the car, RVT71 and R41 sets alike, as is the text that goes with it.
const char* const LONG_TITLE = wxTRANSLATE("Ultra Long\nRecording");
const char* const LONG_TEXT = wxTRANSLATE("Used to achieve 96 hours video storing by using\n32GB mircoSD.");
// Ends with a space: a different key from the settings pages' option.
const char* const SCHEDULE_TITLE = wxTRANSLATE("Schedule\nRecording ");
const char* const SCHEDULE_TEXT = wxTRANSLATE("Start recording at scheduled time.");

// Presets of the seven car-and-home profiles: VGA models (KD-6530, R42, R42QS)
// and HD models (KD-6710, R45), which differ in byte 1 and in profile 6's byte 2.
const std::array<settings_block, 7> VGA_PRESETS{
    preset({4, 1, 0, 1, 1, 1, 2, 0, 1, 2, 1, 2, 3, 1, 1, 1, 1}),
    preset({4, 1, 0, 0, 1, 1, 2, 0, 1, 3, 1, 2, 1, 1, 1, 2, 1}),
    preset({4, 1, 0, 0, 1, 1, 2, 0, 1, 4, 1, 2, 3, 1, 1, 2, 1}),
    preset({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1}),
    preset({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 3, 2, 1, 1, 1, 1, 1}),
    preset({4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1}),
    preset({4, 1, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1}),
};
// Byte 1 is the VGA value plus 2 in each profile: 1 becomes 3, and profile 6's 0 becomes 2. The
// rows must keep the same order as in VGA_PRESETS, because car_set pairs presets with titles by
// position alone. In both tables the two motion profiles differ only in byte 10 (1 without voice,
// 3 with it), and the schedule profile is the one with 5 in byte 9.
const std::array<settings_block, 7> HD_PRESETS{
    preset({4, 3, 0, 1, 1, 1, 2, 0, 1, 2, 1, 2, 3, 1, 1, 1, 1}),
    preset({4, 3, 0, 0, 1, 1, 2, 0, 1, 3, 1, 2, 1, 1, 1, 2, 1}),
    preset({4, 3, 0, 0, 1, 1, 2, 0, 1, 4, 1, 2, 3, 1, 1, 2, 1}),
    preset({4, 3, 2, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1}),
    preset({4, 3, 2, 1, 1, 1, 2, 0, 1, 1, 3, 2, 1, 1, 1, 1, 1}),
    preset({4, 2, 2, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1}),
    preset({4, 3, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1}),
};

// Builds a seven-profile set from the parts that vary by model: the three car descriptions, the
// preset table and the row width. The last four profiles take the shared titles and texts.
profile_set car_set(profile_set_id id, const car_texts& texts, const std::array<settings_block, 7>& presets,
                    int row_width) {
    // Fields are filled by position, so the order of texts and presets decides which description
    // and bytes a title gets. texts[0] must describe recording while the car is stopped, texts[1]
    // while it is driven, and texts[2] both. Swapping two entries still compiles but shows one
    // profile and applies another. The trailing true is given to the schedule profile only.
    return {id,
            {
                {wxTRANSLATE("Car Security"), texts[0], presets[0]},
                {wxTRANSLATE("Driving\nRecording"), texts[1], presets[1]},
                {wxTRANSLATE("Driving Recording\n&& Car Security"), texts[2], presets[2]},
                {MOTION_TITLE, MOTION_TEXT, presets[3]},
                {MOTION_VOICE_TITLE, MOTION_VOICE_TEXT, presets[4]},
                {LONG_TITLE, LONG_TEXT, presets[5]},
                {SCHEDULE_TITLE, SCHEDULE_TEXT, presets[6], true},
            },
            SETTINGS_BLOCK_SIZE,
            row_width};
}

// Each preset lists 21 bytes. The first 17 equal profiles 4 to 7 of VGA_PRESETS, and bytes 17 to
// 20 add 1, 1, 1, 2. They are written out rather than derived, so a change to the VGA table does
// not reach them. The block size and row width are left out and take the defaults of profile_set.
profile_set rvt71_set() {
    return {profile_set_id::RVT71,
            {
                {MOTION_TITLE, MOTION_TEXT, preset({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2})},
                {MOTION_VOICE_TITLE, MOTION_VOICE_TEXT,
                 preset({4, 1, 2, 1, 1, 1, 2, 0, 1, 1, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2})},
                {LONG_TITLE, LONG_TEXT, preset({4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2})},
                {SCHEDULE_TITLE, SCHEDULE_TEXT, preset({4, 1, 0, 1, 1, 1, 2, 0, 1, 5, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2}),
                 true},
            }};
}

// The two presets differ in bytes 1 and 5 only, which are 1 for best quality and 0 for long
// recording. The closing 15 equals the number of values each preset lists; the row width keeps its
// default.
profile_set r41_set() {
    return {profile_set_id::R41,
            {
                {wxTRANSLATE("Best Quality"),
                 wxTRANSLATE("Provide the best quality recording from the DVR,\nhowever, it consumes more card space."),
                 preset({4, 1, 0, 1, 1, 1, 2, 0, 1, 1, 1, 2, 1, 1, 1})},
                {LONG_TITLE, LONG_TEXT, preset({4, 0, 0, 1, 1, 0, 2, 0, 1, 1, 1, 2, 1, 1, 1})},
            },
            15};
}

}  // namespace

// Returns a reference into a table that lasts until the program ends, so callers may keep it.
const profile_set& profile_set_of(profile_set_id id) {
    // Built on the first call, from the preset tables above. Those are filled during this file's
    // static initialisation, so the first call must come after it, not from another file's static
    // initialiser.
    static const std::array<profile_set, 7> sets{
        car_set(profile_set_id::KD6530, kd6530_texts, VGA_PRESETS, 510),
        car_set(profile_set_id::KD6710, kd6710_texts, HD_PRESETS, 490),
        car_set(profile_set_id::R42, r42_texts, VGA_PRESETS, 490),
        car_set(profile_set_id::R45, r45_texts, HD_PRESETS, 490),
        car_set(profile_set_id::R42QS, r42qs_texts, VGA_PRESETS, 490),
        rvt71_set(),
        r41_set(),
    };
    // The id is used directly as the index and is not checked. The enumerators must therefore run
    // from 0 to 6 in the table's order, KD6530 first and R41 last; a new set needs a matching
    // enumerator and a larger array.
    return sets[static_cast<std::size_t>(id)];
}

}  // namespace hvx::setup
