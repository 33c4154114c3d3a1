/*
 * Keeps a map from drive letter to marker-file state; each method holds the mutex for its whole
 * body, so separate calls can see different contents.
 */
#include "setup_tool/link/drive_registry.h"

namespace hvx::setup {

// An existing entry keeps its old state, because emplace does not overwrite.
bool drive_registry::add(char letter, int state) {
    std::lock_guard guard(lock_);
    return entries_.emplace(letter, state).second;
}

std::optional<int> drive_registry::state_of(char letter) const {
    std::lock_guard guard(lock_);
    auto it = entries_.find(letter);
    return it == entries_.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> drive_registry::remove(char letter) {
    std::lock_guard guard(lock_);
    auto it = entries_.find(letter);
    if (it == entries_.end())
        return std::nullopt;
    int state = it->second;
    entries_.erase(it);
    return state;
}

int drive_registry::count_with_state(int state) const {
    std::lock_guard guard(lock_);
    int n = 0;
    for (const auto& [letter, s] : entries_)
        n += s == state;
    return n;
}

// Returns a copy in letter order, so callers can loop over it without holding the lock.
std::vector<char> drive_registry::letters() const {
    std::lock_guard guard(lock_);
    std::vector<char> result;
    for (const auto& [letter, s] : entries_)
        result.push_back(letter);
    return result;
}

}  // namespace hvx::setup
