// The seven settings layouts, A to G. Texts are catalog keys, marked for
// extraction; "High " and "Low " (trailing space) are the sensitivity rows'
// own keys, different from the quality and frame-rate rows' "High" and "Low".

#include "setup_tool/pages/settings_layouts.h"

#include <stdexcept>
#include <string>

#ifndef wxTRANSLATE
// The marker yields the literal itself, so a marked label still compares equal to the plain text
// that row() is given as the default.
#define wxTRANSLATE(text) text
#endif

namespace hvx::setup {
namespace {

using options = std::vector<option_spec>;

// Finds the default by its label and stores its index, so options can be reordered without moving
// the default: split_10_15_30() with "15" gives index 1. The whole text must agree, trailing space
// included, so "Low" does not find the sensitivity label "Low ".
row_spec row(const char* title, int byte, options opts, std::string_view default_label) {
    // The options are moved out in the same statement that leaves the function, so no later pass
    // reads the emptied vector.
    for (std::size_t i = 0; i < opts.size(); ++i)
        if (default_label == opts[i].label)
            return {title, byte, std::move(opts), static_cast<int>(i)};
    // A misspelt default stops the tables from being built instead of silently choosing option 0.
    // Since all seven layouts are built together, it shows on the first settings_layout_of() call,
    // whichever layout was asked for.
    throw std::logic_error(std::string("settings row without its default option: ") + title);
}

// Choices shared by several layouts.
options quality() { return {{wxTRANSLATE("High"), 4}, {wxTRANSLATE("Medium"), 2}, {wxTRANSLATE("Low"), 1}}; }
// The two resolution lists share no byte value: 0 and 1 here, 2 and 3 in resolution_hd(). A byte
// written for one list therefore matches nothing in the other, and choice_for_byte() falls back to
// the row's default.
options resolution_vga() { return {{wxTRANSLATE("640 x 480"), 1}, {wxTRANSLATE("320 x 240"), 0}}; }
options resolution_hd() { return {{wxTRANSLATE("1280 x 720"), 3}, {wxTRANSLATE("640 x 360"), 2}}; }
options enable_1_0() { return {{wxTRANSLATE("Enable"), 1}, {wxTRANSLATE("Disable"), 0}}; }
// Disable is stored as 1 here but as 0 in enable_1_0(), so the two cannot be swapped. A zero byte
// matches neither option of this list and shows the row's default.
options enable_2_1() { return {{wxTRANSLATE("Enable"), 2}, {wxTRANSLATE("Disable"), 1}}; }
// These labels also occur in quality(), but with other bytes: "High" stores 1 here and 4 there.
options frame_rate() { return {{wxTRANSLATE("High"), 1}, {wxTRANSLATE("Low"), 0}}; }
// The values are codes, not minutes: "30" stores 4. In split_10_15_20() the third choice stores 3,
// so a byte of 4 read with that list gives the default.
options split_10_15_30() { return {{"10", 1}, {"15", 2}, {"30", 4}}; }
options split_10_15_20() { return {{"10", 1}, {"15", 2}, {"20", 3}}; }
options day_night() {
    return {{wxTRANSLATE("Day mode"), 0}, {wxTRANSLATE("Night mode"), 1}, {wxTRANSLATE("Auto switching"), 2}};
}
options orientation(const char* flipped) { return {{wxTRANSLATE("Normal"), 1}, {flipped, 2}}; }
// Each level is stored one higher than in sensitivity_3_to_0(). A byte of 3 means Medium here and
// "High " there, so giving a row the wrong list changes the setting without any error.
options sensitivity_4_to_1() {
    return {{wxTRANSLATE("High "), 4}, {wxTRANSLATE("Medium"), 3}, {wxTRANSLATE("Low "), 2}, {wxTRANSLATE("Disable"), 1}};
}
options sensitivity_3_to_0() {
    return {{wxTRANSLATE("High "), 3}, {wxTRANSLATE("Medium"), 2}, {wxTRANSLATE("Low "), 1}, {wxTRANSLATE("Disable"), 0}};
}
// Schedule is stored as 5, as in car_auto_on_off(). The edit_link mark is what edit_link_option()
// searches for; it returns the first one found, so a layout should have no more than one row with
// it.
options schedule_or_off() {
    return {{wxTRANSLATE("Schedule\nRecording"), 5, option_extra::edit_link}, {wxTRANSLATE("Disable"), 1}};
}
options lighting_50_60() { return {{wxTRANSLATE("50Hz"), 1}, {wxTRANSLATE("60Hz"), 2}}; }
options lighting_50_60_outdoor() { return {{wxTRANSLATE("50Hz"), 1}, {wxTRANSLATE("60Hz"), 2}, {wxTRANSLATE("Outdoor"), 3}}; }
options led() { return {{wxTRANSLATE("On"), 2}, {wxTRANSLATE("Off"), 1}}; }
options standby() { return {{wxTRANSLATE("Fast Wake Up"), 2}, {wxTRANSLATE("Power Saving"), 1}}; }
options contact() { return {{wxTRANSLATE("Normal\nClose"), 3}, {wxTRANSLATE("Normal\nOpen"), 2}, {wxTRANSLATE("Disable"), 1}}; }
options alarm() { return {{"1", 4}, {"5", 3}, {wxTRANSLATE("During\nRecording"), 2}, {wxTRANSLATE("Disable"), 1}}; }
// The options are not in value order: index 0 stores 3 and Disable, at index 4, stores 1, so an
// index must go through value_of_choice() before it is sent. The doubled ampersand is how a wx
// control label shows a single one.
options car_auto_on_off() {
    return {{wxTRANSLATE("Car-Activate\nRecording"), 3},
            {wxTRANSLATE("Car-Stop\nRecording"), 2},
            {wxTRANSLATE("Car-Activate &&\nCar-Stop Recording"), 4},
            {wxTRANSLATE("Schedule\nRecording"), 5, option_extra::edit_link},
            {wxTRANSLATE("Disable"), 1}};
}

// Layouts that share a title pass the same key through these constants. They point at string
// literals, which live as long as the program, so a row_spec can keep the bare pointer.
const char* const VIDEO_QUALITY = wxTRANSLATE("Video Quality");
const char* const RESOLUTION = wxTRANSLATE("Resolution");
const char* const CIRCULAR = wxTRANSLATE("Circular\nRecording");
const char* const TIMESTAMP = wxTRANSLATE("Timestamp");
const char* const FRAME_RATE = wxTRANSLATE("Frame Rate");
const char* const SPLIT_TIME = wxTRANSLATE("Split File Time\n(min)");
const char* const DAY_NIGHT = wxTRANSLATE("Day/Night Mode");
const char* const ORIENTATION = wxTRANSLATE("Orientation");
const char* const VIBRATION = wxTRANSLATE("Vibration-Trigger\nSensitivity");
const char* const MOTION = wxTRANSLATE("Motion-Trigger\nSensitivity");
const char* const VOICE = wxTRANSLATE("Voice-Trigger\nSensitivity");
const char* const PIR = wxTRANSLATE("PIR-Trigger");
const char* const SCHEDULE = wxTRANSLATE("Schedule\nRecording");
const char* const MIC = wxTRANSLATE("Mic");
const char* const LIGHTING = wxTRANSLATE("Indoor Lighting\nCondition");
const char* const LED = wxTRANSLATE("LED On/Off");
const char* const STANDBY = wxTRANSLATE("Vibration\nStandyby Mode");
const char* const AUTO_ON_OFF = wxTRANSLATE("Auto On/Off");
// This and the next constant are option labels, not row titles. They name the second choice of
// orientation(), which stores 2 under either text.
const char* const VERTICAL_FLIP = wxTRANSLATE("Vertical Flip");
const char* const UPSIDE_DOWN = wxTRANSLATE("Up-side-down");

// Rows stand in page order, while the number after each title is its byte in the block, so moving
// a row does not change what is sent. Rows and fixed bytes together cover bytes 0 to 20 once each,
// and 21 to 47 stay 0xFF. A byte listed in both places would lose the user's choice, because
// collect_block() writes the fixed values last.
settings_layout layout_a() {
    return {layout_id::A,
            {
                row(VIDEO_QUALITY, 0, quality(), "High"),
                row(RESOLUTION, 1, resolution_vga(), "320 x 240"),
                row(CIRCULAR, 4, enable_1_0(), "Enable"),
                row(TIMESTAMP, 3, enable_1_0(), "Enable"),
                row(FRAME_RATE, 5, frame_rate(), "High"),
                row(SPLIT_TIME, 6, split_10_15_30(), "15"),
                row(DAY_NIGHT, 7, day_night(), "Day mode"),
                row(ORIENTATION, 8, orientation(VERTICAL_FLIP), "Normal"),
                row(VIBRATION, 12, sensitivity_4_to_1(), "Low "),
                row(MOTION, 2, sensitivity_3_to_0(), "Disable"),
            },
            {{9, 1}, {10, 1}, {11, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 1}, {19, 1}, {20, 2}},
            std::nullopt};
}

// B and C share their rows; B adds the PIR row and has other trigger defaults.
settings_layout layout_b_or_c(bool with_pir) {
    // The first eight rows are the same for both. With the rows added below, bytes 0 to 21 are
    // each covered once.
    settings_layout layout{with_pir ? layout_id::B : layout_id::C,
                           {
                               row(VIDEO_QUALITY, 0, quality(), "High"),
                               row(RESOLUTION, 1, resolution_hd(), "1280 x 720"),
                               row(FRAME_RATE, 5, frame_rate(), "High"),
                               row(DAY_NIGHT, 7, day_night(), "Day mode"),
                               row(ORIENTATION, 8, orientation(VERTICAL_FLIP), "Normal"),
                               row(TIMESTAMP, 3, enable_1_0(), "Enable"),
                               row(CIRCULAR, 4, enable_1_0(), "Enable"),
                               row(SPLIT_TIME, 6, split_10_15_20(), "10"),
                           },
                           {{11, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 1}, {19, 1}, {20, 2}},
                           std::nullopt};
    // Byte 21 is sent in both layouts: from the PIR row in B, and as a fixed 1 in C, the value
    // enable_2_1() stores for Disable. The row is added before the other triggers, so voice is row
    // 9 in B and row 8 in C.
    if (with_pir)
        layout.rows.push_back(row(PIR, 21, enable_2_1(), "Disable"));
    else
        layout.fixed.push_back({21, 1});
    layout.rows.push_back(row(VOICE, 10, sensitivity_4_to_1(), "Disable"));
    // The defaults trade places: B starts with vibration off (1) and motion at Medium (2), C with
    // vibration at "Low " (2) and motion off (0).
    layout.rows.push_back(row(VIBRATION, 12, sensitivity_4_to_1(), with_pir ? "Disable" : "Low "));
    layout.rows.push_back(row(MOTION, 2, sensitivity_3_to_0(), with_pir ? "Medium" : "Disable"));
    // This row carries the edit link, which edit_link_option() finds at row 12 in B and row 11 in
    // C.
    layout.rows.push_back(row(SCHEDULE, 9, schedule_or_off(), "Disable"));
    return layout;
}

// There is no motion row; byte 2 is fixed at 0, which is Disable in sensitivity_3_to_0(). Bytes 0
// to 14 are covered and the rest stay 0xFF. No option has an edit link, so edit_link_option()
// finds none for this layout.
settings_layout layout_d() {
    return {layout_id::D,
            {
                row(VIDEO_QUALITY, 0, quality(), "High"),
                row(RESOLUTION, 1, resolution_vga(), "320 x 240"),
                row(CIRCULAR, 4, enable_1_0(), "Enable"),
                row(TIMESTAMP, 3, enable_1_0(), "Enable"),
                row(FRAME_RATE, 5, frame_rate(), "High"),
                row(SPLIT_TIME, 6, split_10_15_30(), "15"),
                row(DAY_NIGHT, 7, day_night(), "Day mode"),
                row(ORIENTATION, 8, orientation(UPSIDE_DOWN), "Normal"),
                row(MIC, 11, enable_2_1(), "Enable"),
                row(VOICE, 10, sensitivity_4_to_1(), "Disable"),
                row(wxTRANSLATE("Auto Car-Startup\nRecord"), 9,
                    {{wxTRANSLATE("Enable"), 3, option_extra::car_shutdown_note}, {wxTRANSLATE("Disable"), 1}},
                    "Disable"),
            },
            {{2, 0}, {12, 1}, {13, 1}, {14, 1}},
            std::nullopt};
}

// The numbers in the disabling rule are row and option indices, not bytes: row 12 is vibration,
// its option 3 is Disable, and row 13 is the standby row. Here these rows happen to use bytes 12
// and 13 as well, but a row inserted above them would need the rule changed and not the bytes.
settings_layout layout_e() {
    return {layout_id::E,
            {
                row(VIDEO_QUALITY, 0, quality(), "High"),
                row(RESOLUTION, 1, resolution_vga(), "320 x 240"),
                row(FRAME_RATE, 5, frame_rate(), "High"),
                row(LIGHTING, 16, lighting_50_60(), "50Hz"),
                row(DAY_NIGHT, 7, day_night(), "Day mode"),
                row(ORIENTATION, 8, orientation(UPSIDE_DOWN), "Normal"),
                row(TIMESTAMP, 3, enable_1_0(), "Enable"),
                row(CIRCULAR, 4, enable_1_0(), "Enable"),
                row(SPLIT_TIME, 6, split_10_15_30(), "15"),
                row(MIC, 11, enable_2_1(), "Enable"),
                row(LED, 15, led(), "On"),
                row(VOICE, 10, sensitivity_4_to_1(), "Disable"),
                row(VIBRATION, 12, sensitivity_4_to_1(), "Low "),
                row(STANDBY, 13, standby(), "Power Saving"),
                row(MOTION, 2, sensitivity_3_to_0(), "Disable"),
                row(wxTRANSLATE("Ext. In\nContact Type"), 17, contact(), "Disable"),
                row(wxTRANSLATE("Ext. Out\nContact Type"), 18, contact(), "Disable"),
                row(wxTRANSLATE("Alarm Duration\n(min)"), 19, alarm(), "Disable"),
                row(AUTO_ON_OFF, 9, schedule_or_off(), "Disable"),
            },
            {{14, 1}, {20, 2}},
            disabling_rule{12, 3, 13}};
}

// F and G differ only in the first rows' choices and defaults.
settings_layout layout_f_or_g(bool f) {
    // The flag also changes the later trigger defaults: F starts with vibration off and motion at
    // Medium, G with vibration at "Low " and motion off. With the disabling rule on row 12, F's
    // default choices therefore leave the standby row unusable, while G's leave it usable. Both
    // variants must keep the same number of rows before vibration for that rule to hold.
    return {f ? layout_id::F : layout_id::G,
            {
                row(VIDEO_QUALITY, 0, quality(), "High"),
                f ? row(RESOLUTION, 1, resolution_hd(), "640 x 360") : row(RESOLUTION, 1, resolution_vga(), "320 x 240"),
                row(FRAME_RATE, 5, frame_rate(), f ? "Low" : "High"),
                row(LIGHTING, 16, f ? lighting_50_60_outdoor() : lighting_50_60(), "50Hz"),
                row(DAY_NIGHT, 7, day_night(), "Day mode"),
                row(ORIENTATION, 8, orientation(UPSIDE_DOWN), "Normal"),
                row(TIMESTAMP, 3, enable_1_0(), "Enable"),
                row(CIRCULAR, 4, enable_1_0(), "Enable"),
                f ? row(SPLIT_TIME, 6, split_10_15_20(), "15") : row(SPLIT_TIME, 6, split_10_15_30(), "15"),
                row(MIC, 11, enable_2_1(), "Enable"),
                row(LED, 15, led(), "On"),
                row(VOICE, 10, sensitivity_4_to_1(), "Disable"),
                row(VIBRATION, 12, sensitivity_4_to_1(), f ? "Disable" : "Low "),
                row(STANDBY, 13, standby(), "Power Saving"),
                row(MOTION, 2, sensitivity_3_to_0(), f ? "Medium" : "Disable"),
                row(AUTO_ON_OFF, 9, car_auto_on_off(), "Disable"),
            },
            {{14, 1}},
            disabling_rule{12, 3, 13},
            true};
}

}  // namespace

// The id is used as an array index without a check, so it must be one of the layout_id
// enumerators.
const settings_layout& settings_layout_of(layout_id id) {
    // Built once, on the first call, so returned references stay valid while the program runs. The
    // order must follow layout_id: B, with the PIR row, comes before C, and F before G.
    static const std::array<settings_layout, 7> layouts{layout_a(),        layout_b_or_c(true), layout_b_or_c(false),
                                                        layout_d(),        layout_e(),          layout_f_or_g(true),
                                                        layout_f_or_g(false)};
    return layouts[static_cast<std::size_t>(id)];
}

}  // namespace hvx::setup
