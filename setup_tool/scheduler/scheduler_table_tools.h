#pragma once
// The weekly grid's companion for one schedule kind: its cell geometry, the
// bitmaps of its cells and icons, the cell records built from the working
// model, the drawing of the cells, and the layout around the table (day
// names, time column, lines, legend).

#include "setup_tool/scheduler/scheduler_grid.h"

#include <array>
#include <memory>
#include <vector>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxSizer;
class wxWindow;

namespace hvx::setup {

// A bitmap of a cell or an icon, with its image index (cells: cell_image;
// icons: trigger_icon, selected forms after the plain ones).
struct scheduler_slot_bitmap {
    wxBitmap bitmap;
    int index = 0;
};

// One slot's cell: its base image and the icons drawn on it, left to right.
struct scheduler_cell {
    const scheduler_slot_bitmap* image = nullptr;
    std::vector<const scheduler_slot_bitmap*> icons;
};

class scheduler_table_tools {
public:
    virtual ~scheduler_table_tools() = default;

    // Both kinds answer the first three from their cell geometry and
    // rebuild from their own cell images; layout and drawing differ.
    virtual wxSize cell_size() const;
    virtual std::uint16_t slot_at(const wxPoint& point) const;
    virtual grid_cell cell_at(const wxPoint& point) const;
    // The sizer with the header, time column, `table`, lines and legend.
    virtual wxSizer* build_layout(wxWindow* dialog, wxWindow* table) = 0;
    virtual void rebuild(scheduler_model& model);
    virtual void draw(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight) const = 0;

    // Tools for the model's kind: kind 3 has its own, every other is drawn as kind 2.
    static std::unique_ptr<scheduler_table_tools> create(int kind);

    // One record per slot, grouped by day.
    const std::vector<scheduler_cell>& cells() const { return cells_; }
    const grid_geometry& geometry() const { return geometry_; }

protected:
    // One look of the nine cell images.
    using cell_set = std::array<scheduler_slot_bitmap, CELL_IMAGE_COUNT>;

    explicit scheduler_table_tools(int kind);

    // Loads one cell set: `prefix` + SINGLE … END, their _SELECT forms and
    // EMPTY, each followed by `suffix`.
    static cell_set load_cells(const wxString& prefix, const wxString& suffix);

    void draw_cells(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight, wxPoint icon_offset) const;
    wxSizer* build_layout_with_gap(wxWindow* dialog, wxWindow* table, int legend_gap) const;
    virtual const cell_set& cells_for(bool edge) const = 0;

    grid_geometry geometry_;
    std::vector<cell_plan> plans_;
    std::vector<scheduler_cell> cells_;
    std::array<scheduler_slot_bitmap, TRIGGER_ICON_COUNT> icons_;
    std::array<scheduler_slot_bitmap, TRIGGER_ICON_COUNT> selected_icons_;
    scheduler_slot offered_ = DEFAULT_OFFERED_TRIGGERS;
};

// Kind 2: 100 × 60 cells of 3 hours, one look, icons at (+11, +7).
class scheduler_table_tools_I final : public scheduler_table_tools {
public:
    scheduler_table_tools_I();
    wxSizer* build_layout(wxWindow* dialog, wxWindow* table) override;
    void draw(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight) const override;

private:
    const cell_set& cells_for(bool edge) const override;
    cell_set images_;
};

// Kind 3: 100 × 20 cells of an hour, EDGE rows at 00:00, 03:00, … and CENTER
// rows between, icons at (+8, +5), PIR only where offered.
class scheduler_table_tools_II final : public scheduler_table_tools {
public:
    scheduler_table_tools_II();
    wxSizer* build_layout(wxWindow* dialog, wxWindow* table) override;
    void draw(wxDC& dc, const drag_selection* drag, const scheduler_range* highlight) const override;

private:
    const cell_set& cells_for(bool edge) const override;
    cell_set edge_images_;
    cell_set center_images_;
};

}  // namespace hvx::setup
