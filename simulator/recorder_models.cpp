/*
 * Answers from hard-coded tables which recorder identifiers exist, which schedule kind goes with
 * them and what settings block a new recorder holds. recorder_models() owns the list that
 * is_known_model and schedule_kind_of search, while factory_settings picks a block through its own
 * chain of comparisons. The two are not linked, so a new model has to be added to both: one that
 * is only in the list gets a block full of 0xFF.
 */
#include "simulator/recorder_models.h"

#include <initializer_list>
#include <utility>

namespace hvx::sim {

namespace {

// Starts from 0xFF in all 48 bytes and overwrites the listed ones, so a byte left out of a list
// reads as not used by the model. The index is not checked and must lie in 0 to 47.
SettingsBlock block(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
    SettingsBlock b;
    b.fill(0xFF);
    for (auto [index, value] : bytes)
        b[std::size_t(index)] = value;
    return b;
}

// Byte numbers: 0 quality, 1 resolution, 2 motion, 3 timestamp, 4 loop, 5 frame rate, 6 split time,
// 7 day/night, 8 orientation, 9 automatic mode, 10 voice, 11 microphone, 12 vibration,
// 13 vibration standby, 14 always 1, 15 LED, 16 lighting, 17/18 contacts, 19 alarm, 20 always 2, 21 PIR.
SettingsBlock settings_hvx21() {
    return block({{0, 4}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 1}, {12, 2}, {13, 1}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 1}, {19, 1}, {20, 2}});
}
// Differs from settings_hvx23 in bytes 2 and 12 alone, motion and vibration.
SettingsBlock settings_rwn22() {
    return block({{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {21, 1}});
}
SettingsBlock settings_hvx23() {
    return block({{0, 4}, {1, 3}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 1}, {12, 2}, {13, 1}, {14, 1}, {15, 1}, {16, 2}, {17, 1}, {18, 1}, {19, 1}, {20, 2}, {21, 1}});
}
SettingsBlock settings_r41() {
    return block({{0, 4}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 2}, {12, 1}, {13, 1}, {14, 1}});
}
SettingsBlock settings_rvt71() {
    return block({{0, 4}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 2}, {12, 2}, {13, 1}, {14, 1}, {15, 2}, {16, 1}, {17, 1}, {18, 1}, {19, 1}, {20, 2}});
}
// KD-6710 and R45.
SettingsBlock settings_car_hd() {
    return block({{0, 4}, {1, 2}, {2, 2}, {3, 1}, {4, 1}, {5, 0}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 2}, {12, 1}, {13, 1}, {14, 1}, {15, 2}, {16, 1}});
}
// KD-6530 and R42.
SettingsBlock settings_car_sd() {
    return block({{0, 4}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 0}, {8, 1}, {9, 1}, {10, 1},
                  {11, 2}, {12, 2}, {13, 1}, {14, 1}, {15, 2}, {16, 1}});
}

}  // namespace

const std::vector<RecorderModel>& recorder_models() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<RecorderModel> models = {
        {"R41", 0}, {"R42", 2}, {"HVX21", 0}, {"RVT71", 2}, {"KD-6530", 2},
        {"R45", 3}, {"RWN22", 3}, {"KD-6710", 3}, {"HVX23", 3},
    };
    return models;
}

bool is_known_model(const std::string& identifier) {
    for (const auto& m : recorder_models())
        if (identifier == m.identifier)
            return true;
    return false;
}

int schedule_kind_of(const std::string& identifier) {
    for (const auto& m : recorder_models())
        if (identifier == m.identifier)
            return m.schedule_kind;
    // R41 and HVX21 give 0 as well, so a caller that must tell them from an unknown name asks
    // is_known_model.
    return 0;
}

// Kinds other than 2 and 3 count as no schedule; factory_state turns that 0 into one served chunk.
int chunk_count_of_kind(int kind) {
    return kind == 2 ? 1 : kind == 3 ? 3 : 0;
}

SettingsBlock factory_settings(const std::string& id) {
    if (id == "HVX21")
        return settings_hvx21();
    if (id == "RWN22")
        return settings_rwn22();
    if (id == "HVX23")
        return settings_hvx23();
    if (id == "R41")
        return settings_r41();
    if (id == "RVT71")
        return settings_rvt71();
    if (id == "KD-6710" || id == "R45")
        return settings_car_hd();
    if (id == "KD-6530" || id == "R42")
        return settings_car_sd();
    return block({});
}

}  // namespace hvx::sim
