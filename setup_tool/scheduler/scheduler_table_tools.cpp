/*
 * Turns a schedule model into per-slot drawing plans and paints the weekly grid from them. The
 * base class does the shared work, and two subclasses supply the cell images, the icon offset and
 * the legend gap. Bitmaps are loaded once on construction; rebuild() then computes the plans and
 * the cell records, which point at those bitmaps. Drawing reads the plans together with the drag
 * and highlight it is handed, so a changed model needs a rebuild() before the next paint, and
 * before the first one nothing is drawn.
 */
#include "setup_tool/scheduler/scheduler_table_tools.h"

#include "setup_tool/resources/bitmap_resources.h"

#include <wx/dc.h>

namespace hvx::setup {

namespace {

// Resource name parts of the cell images, by cell_image index.
const char* const CELL_NAMES[CELL_IMAGE_COUNT] = {"SINGLE",        "START",        "MIDDLE",
                                                  "END",           "SINGLE_SELECT", "START_SELECT",
                                                  "MIDDLE_SELECT", "END_SELECT",    "EMPTY"};
// Resource name parts of the trigger icons, by trigger_icon.
const char* const ICON_NAMES[TRIGGER_ICON_COUNT] = {"VOX", "VIB", "MOTION", "PIR"};

// Distance of the first icon from the top-left corner of its cell.
const wxPoint KIND_2_ICON_OFFSET{11, 7};
const wxPoint KIND_3_ICON_OFFSET{8, 5};
// The gap stands before each trigger image of the legend and is also kept free at the end of the
// row.
constexpr int KIND_2_LEGEND_GAP = 25;
constexpr int KIND_3_LEGEND_GAP = 15;

}  // namespace

// The kind 2 tools always use the geometry of kind 2, whatever other number was passed in here.
std::unique_ptr<scheduler_table_tools> scheduler_table_tools::create(int kind) {
    if (kind == 3)
        return std::make_unique<scheduler_table_tools_II>();
    return std::make_unique<scheduler_table_tools_I>();
}

scheduler_table_tools::scheduler_table_tools(int kind) : geometry_(grid_geometry_of(kind)) {
    // Kind 2 never shows PIR; its icon set is three plain and three selected.
    const int count = kind == 3 ? TRIGGER_ICON_COUNT : TRIGGER_ICON_COUNT - 1;
    // The shorter count drops the last name, so PIR must stay last. Selected indexes follow the
    // plain ones: VIB is 1 and 4 in kind 2, 1 and 5 in kind 3. In kind 2 the PIR entries keep an
    // invalid bitmap, which draw_cells() skips.
    for (int i = 0; i < count; ++i) {
        const wxString name = wxString("IDR_SCHEDULE_SLOT_CFG_") + ICON_NAMES[i];
        icons_[std::size_t(i)] = {load_resource_bitmap(name), i};
        selected_icons_[std::size_t(i)] = {load_resource_bitmap(name + "_SELECT"), i + count};
    }
}

// Builds names such as IDR_SCHEDULE_II_SLOT_START_EDGE. It is static and uses no member, so the
// subclasses can call it in their initialiser lists.
scheduler_table_tools::cell_set scheduler_table_tools::load_cells(const wxString& prefix, const wxString& suffix) {
    cell_set set;
    for (int i = 0; i < CELL_IMAGE_COUNT; ++i)
        set[std::size_t(i)] = {load_resource_bitmap(prefix + CELL_NAMES[i] + suffix), i};
    return set;
}

wxSize scheduler_table_tools::cell_size() const { return {geometry_.cell_width, geometry_.cell_height}; }

// The qualified name is needed: inside the class a plain slot_at would find this member and hide
// the free function. The same goes for cell_at below.
std::uint16_t scheduler_table_tools::slot_at(const wxPoint& point) const {
    return hvx::setup::slot_at(geometry_, point.x, point.y);
}

grid_cell scheduler_table_tools::cell_at(const wxPoint& point) const {
    return hvx::setup::cell_at(geometry_, point.x, point.y);
}

// Replaces all plans and records, so pointers into the old cells() are invalid afterwards. It
// relies on the virtual cells_for(), which is pure here, so it cannot be called from the base
// constructor.
void scheduler_table_tools::rebuild(scheduler_model& model) {
    offered_ = model.offered_triggers;
    plans_ = plan_cells(model);
    cells_.assign(plans_.size(), scheduler_cell{});
    for (std::size_t s = 0; s < plans_.size(); ++s) {
        const cell_plan& plan = plans_[s];
        scheduler_cell& cell = cells_[s];
        // Points into the image arrays of the subclass, so a record is valid only as long as these
        // tools exist.
        cell.image = &cells_for(plan.edge)[std::size_t(plan.image)];
        cell.icons.clear();
        // Records hold the plain icons; whether the selected form is shown is decided while
        // drawing.
        for (trigger_icon icon : plan.icons)
            cell.icons.push_back(&icons_[std::size_t(icon)]);
    }
}

void scheduler_table_tools::draw_cells(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight,
                                       wxPoint icon_offset) const {
    for (int day = 0; day < DAYS_PER_WEEK; ++day) {
        for (int row = 0; row < geometry_.slots_per_day; ++row) {
            const std::uint16_t slot = slot_of(geometry_, {day, row});
            // No plan exists before the first rebuild() or when the model has fewer slots than the
            // grid; such cells are left unpainted.
            if (slot >= plans_.size())
                continue;
            const int x = geometry_.cell_width * day;
            const int y = geometry_.cell_height * row;
            // The drag and the highlight enter only here, so a change to either needs a repaint
            // but no rebuild().
            const cell_look look = look_of(geometry_, plans_[slot], slot, drag, highlight);
            const wxBitmap& image = cells_for(look.edge)[std::size_t(look.image)].bitmap;
            // A bitmap that failed to load is invalid and must not be handed to the device
            // context.
            if (image.IsOk())
                dc.DrawBitmap(image, x, y, false);
            if (!look.icons_shown)
                continue;
            int l = 0;
            for (trigger_icon icon : plans_[slot].icons) {
                const auto& icons = look.icons_selected ? selected_icons_ : icons_;
                const wxBitmap& bitmap = icons[std::size_t(icon)].bitmap;
                if (bitmap.IsOk())
                    dc.DrawBitmap(bitmap, x + icon_offset.x + 16 * l, y + icon_offset.y, false);
                // Counts a missing bitmap too, so the icons after it keep their places. Steps are
                // 16 pixels: the third icon of a kind 2 cell starts at x + 11 + 32.
                ++l;
            }
        }
    }
}

// ---- kind 2 -----------------------------------------------------------------

scheduler_table_tools_I::scheduler_table_tools_I()
    : scheduler_table_tools(2), images_(load_cells("IDR_SCHEDULE_I_SLOT_", "")) {}

wxSizer* scheduler_table_tools_I::build_layout(wxWindow* dialog, wxWindow* table) {
    return build_layout_with_gap(dialog, table, KIND_2_LEGEND_GAP);
}

void scheduler_table_tools_I::draw(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight) const {
    draw_cells(dc, drag, highlight, KIND_2_ICON_OFFSET);
}

// Kind 2 has a single look, so the edge flag does not matter.
const scheduler_table_tools::cell_set& scheduler_table_tools_I::cells_for(bool) const { return images_; }

// ---- kind 3 -----------------------------------------------------------------

scheduler_table_tools_II::scheduler_table_tools_II()
    : scheduler_table_tools(3),
      edge_images_(load_cells("IDR_SCHEDULE_II_SLOT_", "_EDGE")),
      center_images_(load_cells("IDR_SCHEDULE_II_SLOT_", "_CENTER")) {}

wxSizer* scheduler_table_tools_II::build_layout(wxWindow* dialog, wxWindow* table) {
    return build_layout_with_gap(dialog, table, KIND_3_LEGEND_GAP);
}

void scheduler_table_tools_II::draw(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight) const {
    draw_cells(dc, drag, highlight, KIND_3_ICON_OFFSET);
}

// The flag comes from the plan in rebuild() and from the look in draw_cells().
const scheduler_table_tools::cell_set& scheduler_table_tools_II::cells_for(bool edge) const {
    return edge ? edge_images_ : center_images_;
}

}  // namespace hvx::setup
