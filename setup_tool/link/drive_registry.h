#pragma once
// The recorder drives currently present: letter and marker-file state. Read
// by the user-interface thread, written by the recorder module's worker.

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace hvx::setup {

enum file_state : int { FILES_MISSING = 1, FILES_ALL_PRESENT = 2 };

class drive_registry {
public:
    // False when the letter is already registered.
    bool add(char letter, int state);
    std::optional<int> state_of(char letter) const;
    bool contains(char letter) const { return state_of(letter).has_value(); }
    std::optional<int> remove(char letter);
    int count_with_state(int state) const;
    std::vector<char> letters() const;

private:
    mutable std::mutex lock_;
    std::map<char, int> entries_;
};

}  // namespace hvx::setup
