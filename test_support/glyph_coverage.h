#pragma once
// Whether a text can be drawn with real glyphs. GTK draws a character that no
// installed font has as a box, and measuring the box succeeds, so a text of
// boxes passes every size check: fit checks ask here as well.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::testing {

class glyph_coverage {
public:
    // Every font fontconfig lists: what GTK's text drawing falls back on.
    static const glyph_coverage& installed();
    // Only the installed fonts of these families (a desktop with fewer fonts).
    static glyph_coverage of_families(const std::vector<std::string>& families);

    // The characters of `utf8` that no font of the set has, each once, in the
    // order they first appear. White space and control characters need none.
    std::u32string missing(std::string_view utf8) const;

private:
    struct characters;
    explicit glyph_coverage(std::shared_ptr<const characters> chars) : chars_(std::move(chars)) {}
    std::shared_ptr<const characters> chars_;
};

// Empty when every character of `utf8` has a glyph in an installed font, else
// a line for a fit report naming the characters ("no glyph for U+D55C U+AD6D").
std::string glyph_problem(std::string_view utf8);

}  // namespace hvx::testing
