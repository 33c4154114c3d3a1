// The main dialog's controls in its three layouts, and their texts.

#include "updater/app/kv_application.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_language.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_color_label.h"
#include "updater/app/ui/kv_ui_resources.h"
#include "updater/app/ui/kv_updater_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include "updater/app/ui/kv_progress_bar.h"
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace hvx::updater {

namespace {

// The basic spacing in pixels. Wider margins are written as multiples of it, so the outer margin
// of kGap * 2 is 12.
constexpr int kGap = 6;

// One row of a details panel: the label's id, its string id (0: `literal`)
// and the value's id.
struct PanelRow {
    int label;
    int stringId;
    // Shown only when stringId is 0. An empty literal then leaves the label blank, as for label
    // 1100.
    const char* literal;
    // The control id of the value text. SetTexts fills some of these by number, such as 1063 and
    // 1112, so an id changed in the table must be changed there as well.
    int value;
};

struct Panel {
    int group;
    int stringId;
    std::vector<PanelRow> rows;
};

// Built once on first use and handed out by reference. BuildPanels creates the controls from this
// table and SetTexts later finds them by the same ids, so a new row gets its controls and label
// without further code. The ids must be unique within the dialog, because FindWindow returns the
// first match.
const std::vector<Panel>& Panels() {
    static const std::vector<Panel> panels = {
        {1069, 1127, {{1089, 1130, "", 1063}, {1086, 1133, "", 1064}, {1111, 0, "USB Vid_Pid:", 1112},
                      {1087, 1135, "", 1068}}},
        {1004, 1136, {{1085, 1137, "", 1065}, {1084, 1138, "", 1067}, {1110, 1139, "", 1092},
                      {1109, 1140, "", 1091}, {1122, 1147, "", 1123}, {1083, 1141, "", 1066},
                      {1164, 1166, "", 1165}}},
        {1070, 1142, {{1082, 1143, "", 1073}, {1132, 1160, "", 1134}, {1117, 1158, "", 1120},
                      {1126, 1159, "", 1129}, {1081, 0, "NAND ID:", 1075}, {1079, 1146, "", 1097},
                      {1077, 1145, "", 1099}}},
        {1019, 1148, {{1100, 0, "", 1101}, {1113, 1152, "", 1114}, {1093, 1149, "", 1003},
                      {1095, 1151, "", 1005}, {1094, 1150, "", 1006}}},
    };
    return panels;
}

}  // namespace

// The string starts empty and the result of LoadString is not looked at, so an id that leaves it
// untouched gives an empty caption instead of an error.
wxString CKvUpdaterDlg::Text(int id) const {
    std::string text;
    app_.Resource()->LoadString(id, text);
    return ToWx(text);
}

// Creates the controls that layout_ calls for, nearly all with empty captions. SetTexts fills them
// in and must run afterwards, since it uses the member pointers and looks windows up by id. The
// minimal layout has no options and no details button, so code touching those has to test the
// layout or the pointer first.
void CKvUpdaterDlg::BuildControls() {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    top->Add(left, 0, wxEXPAND | wxALL, kGap * 2);

    // The versions, in the standard and advanced layouts inside their group
    // with "Show details".
    wxWindow* versionParent = this;
    wxSizer* versions = nullptr;
    if (Minimal()) {
        versions = new wxBoxSizer(wxVERTICAL);
        left->Add(versions, 0, wxEXPAND);
    } else {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, kIdVersionGroup, wxString()), wxVERTICAL);
        // Controls laid out by a static box sizer are made children of the box itself, while the
        // minimal layout parents them to the dialog.
        versionParent = box->GetStaticBox();
        versions = box;
        left->Add(box, 0, wxEXPAND);
    }
    auto* grid = new wxFlexGridSizer(2, kGap, kGap * 2);
    // Column 1 holds the fields, so spare width goes to them and not to the labels.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(versionParent, kIdCurrentLabel, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    current_ = new wxTextCtrl(versionParent, kIdCurrent, wxString(), wxDefaultPosition, wxSize(130, -1),
                              wxTE_READONLY);
    grid->Add(current_, 1, wxEXPAND);
    grid->Add(new wxStaticText(versionParent, kIdUpgradeLabel, wxString()), 0, wxALIGN_CENTER_VERTICAL);
    upgrade_ = new wxTextCtrl(versionParent, kIdUpgrade, wxString(), wxDefaultPosition, wxSize(130, -1),
                              wxTE_READONLY);
    grid->Add(upgrade_, 1, wxEXPAND);
    versions->Add(grid, 0, wxEXPAND | wxALL, kGap);
    if (!Minimal()) {
        showDetails_ = new wxButton(versionParent, kIdShowDetails, wxString());
        versions->Add(showDetails_, 0, wxALIGN_RIGHT | wxALL, kGap);
    }

    // The options.
    if (!Minimal()) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, kIdOptionsGroup, wxString()), wxVERTICAL);
        wxWindow* parent = box->GetStaticBox();
        format_ = new wxCheckBox(parent, kIdFormat, wxString());
        box->Add(format_, 0, wxALL, kGap);
        // Full erase, file system and language exist only in this layout. In the others SetTexts
        // has no language list to read and falls back to the resource's user language.
        if (layout_ == DialogLayout::Advanced) {
            fullErase_ = new wxCheckBox(parent, kIdFullErase, wxString());
            box->Add(fullErase_, 0, wxALL, kGap);
            auto* lists = new wxFlexGridSizer(2, kGap, kGap * 2);
            lists->AddGrowableCol(1);
            lists->Add(new wxStaticText(parent, kIdFileSystemLabel, wxString()), 0, wxALIGN_CENTER_VERTICAL);
            fileSystem_ = new wxChoice(parent, kIdFileSystem);
            lists->Add(fileSystem_, 1, wxEXPAND);
            lists->Add(new wxStaticText(parent, kIdLanguageLabel, wxString()), 0, wxALIGN_CENTER_VERTICAL);
            language_ = new wxChoice(parent, kIdLanguage);
            lists->Add(language_, 1, wxEXPAND);
            box->Add(lists, 0, wxEXPAND | wxALL, kGap);
        }
        left->Add(box, 0, wxEXPAND | wxTOP, kGap);
    }

    // Progress, status and the warning.
    operationBar_ = new CKvProgressBar(this, kIdOperationBar, 100, wxSize(-1, 18));
    left->Add(operationBar_, 0, wxEXPAND | wxTOP, kGap * 2);
    if (!Minimal()) {
        overallBar_ = new CKvProgressBar(this, kIdOverallBar, 16, wxSize(-1, 18));
        left->Add(overallBar_, 0, wxEXPAND | wxTOP, kGap);
    }
    status_ = new wxTextCtrl(this, kIdStatus, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    // The read-only fields only show values: with the buttons disabled during
    // an update the focus (and a caret) would land in them.
    for (wxTextCtrl* shown : {current_, upgrade_, status_})
        shown->SetCanFocus(false);
    left->Add(status_, 0, wxEXPAND | wxTOP, kGap);
    warning_ = new CKvColorLabel(this, kIdWarning, wxString());
    // The warning starts hidden. Reserving its space keeps the controls below from moving when it
    // is shown.
    left->Add(warning_, 0, wxEXPAND | wxTOP | wxRESERVE_SPACE_EVEN_IF_HIDDEN, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    if (layout_ == DialogLayout::Advanced) {
        auto* download = new wxButton(this, kIdDownloadDetails, "Download Details");
        // A hidden window takes no room in a sizer unless asked to, so the row looks the same as
        // in the other layouts.
        download->Hide();
        buttons->Add(download);
    }
    // Takes up the free width and so pushes Start and Close to the right edge.
    buttons->AddStretchSpacer();
    start_ = new wxButton(this, kIdStart, wxString());
    close_ = new wxButton(this, kIdClose, wxString());
    buttons->Add(start_, 0, wxRIGHT, kGap);
    buttons->Add(close_);
    left->Add(buttons, 0, wxEXPAND | wxTOP, kGap * 2);

    if (layout_ == DialogLayout::Advanced) {
        auto* right = new wxBoxSizer(wxVERTICAL);
        BuildPanels(this, right);
        // Proportion 1 against 0 for the left column: extra dialog width goes to the panels.
        top->Add(right, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, kGap * 2);
    }
    SetSizer(top);
}

void CKvUpdaterDlg::BuildPanels(wxWindow* parent, wxSizer* column) {
    for (const Panel& panel : Panels()) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(parent, panel.group, wxString()), wxVERTICAL);
        auto* grid = new wxFlexGridSizer(2, 2, kGap * 2);
        grid->AddGrowableCol(1);
        for (const PanelRow& row : panel.rows) {
            grid->Add(new wxStaticText(box->GetStaticBox(), row.label, wxString()), 0, wxALIGN_CENTER_VERTICAL);
            // The fixed width with wxST_NO_AUTORESIZE keeps a value from resizing its control when
            // its text changes, so the panels hold their shape as values come and go.
            grid->Add(new wxStaticText(box->GetStaticBox(), row.value, wxString(), wxDefaultPosition,
                                       wxSize(150, -1), wxST_NO_AUTORESIZE),
                      1, wxEXPAND);
        }
        box->Add(grid, 0, wxEXPAND | wxALL, kGap);
        column->Add(box, 0, wxEXPAND | wxBOTTOM, kGap);
    }
}

// Fills the controls made by BuildControls with captions and start values, then sizes the dialog
// to fit. It also has effects outside the window: it passes the chosen language to the updater
// and, in the advanced layout, stores the file system in the configuration. The FindWindow results
// are used without a test, so each id looked up has to exist in that layout.
void CKvUpdaterDlg::SetTexts() {
    CKvConfigInfo& config = *updater_.Config();
    CKvCmdLineProcessor& cmd = *app_.CmdLine();
    std::string title;
    config.Title(title, 120);
    SetTitle(ToWx(title));
    wxBitmap icon = LoadResourceBitmap(app_.Resource()->Module(), "ICON", 104);
    if (icon.IsOk()) {
        wxIcon large;
        large.CopyFromBitmap(icon);
        SetIcon(large);
    }

    FindWindow(kIdCurrentLabel)->SetLabel(Text(3141));
    FindWindow(kIdUpgradeLabel)->SetLabel(Text(3142));
    start_->SetLabel(Text(3146));
    start_->Disable();
    close_->SetLabel(Text(3147));
    warning_->SetLabel(Text(3637));
    wxFont bold = GetFont();
    bold.SetWeight(wxFONTWEIGHT_SEMIBOLD);
    warning_->SetFont(bold);
    warning_->SetFlashColors(wxColour(128, 0, 0), wxColour(255, 0, 0));
    warning_->SetTextColor(wxColour(128, 0, 0));
    // The cached size is dropped so that the sizing at the end measures the caption in its bold
    // font. This matters even while the label is hidden, because its space is reserved.
    warning_->InvalidateBestSize();
    warning_->Hide();

    if (!Minimal()) {
        format_->SetLabel(Text(3145));
        FindWindow(kIdOptionsGroup)->SetLabel(Text(1153));
        // An erase request ticks this box too. With only cmd.EraseMedia() set, both format_ and,
        // in the advanced layout, fullErase_ start ticked; with only cmd.Format() set, just
        // format_ does.
        const bool format = config.MinimalFormat() || config.MinimalErase() || cmd.Format() || cmd.EraseMedia();
        format_->SetValue(format);
        FindWindow(kIdVersionGroup)->SetLabel(Text(3154));
        showDetails_->SetLabel(Text(3143));
    }

    if (layout_ == DialogLayout::Advanced) {
        fullErase_->SetLabel(Text(1155));
        fullErase_->SetValue(config.MinimalErase() || cmd.EraseMedia());
        for (const Panel& panel : Panels()) {
            wxWindow* group = FindWindow(panel.group);
            group->SetLabel(Text(panel.stringId));
            // GTK sizes a group by its rows: room for a long caption and a
            // stretch of the frame line after it.
            group->SetMinSize(wxSize(group->GetTextExtent(group->GetLabel()).x + 3 * group->GetCharWidth(), -1));
            for (const PanelRow& row : panel.rows)
                FindWindow(row.label)->SetLabel(row.stringId ? Text(row.stringId) : wxString(row.literal));
        }
        ClearDevicePanels();
        SetValue(1063, app_.Resource()->GetVersionString());
        std::string sdk;
        config.BaseSdk(sdk);
        SetValue(1064, sdk);
        SetValue(1112, DumpSettings(true).vidPid);
        // Starts at 0 because the result of the call is not looked at; if the count is left unset,
        // the row reads 0.
        std::uint32_t bound = 0;
        config.BoundResourceCount(bound);
        SetValue(1068, std::to_string(bound));
        FindWindow(kIdFileSystemLabel)->SetLabel(Text(1149));
        // Both FAT kinds are offered, and the configured value is passed along because the rebuild
        // writes it back to the configuration.
        RebuildFileSystemList({true, true, config.FileSystem()});
        overallBar_->SetRange(16);
    }

    // The language list: each language by its own name.
    config.LanguageList(languages_);
    // The fallback, kept when the layout has no language list or the configuration names no
    // languages.
    std::uint16_t updateLanguage = app_.Resource()->UserLanguage();
    if (language_ && !languages_.empty()) {
        FindWindow(kIdLanguageLabel)->SetLabel(Text(1154));
        for (std::uint16_t id : languages_) {
            std::string name = NativeLanguageName(id);
            // A language without a known name is shown by its code, so 1031 would read 0x0407.
            // Entries are added in the order of languages_, which lets one index serve both.
            language_->Append(ToWx(name.empty() ? wxString::Format("0x%04X", id).ToStdString() : name));
        }
        const int index = ChooseLanguageIndex(languages_, cmd.ForcedLanguage(), app_.Resource()->UserLanguage());
        language_->SetSelection(index);
        // The index is used directly, so ChooseLanguageIndex has to return a position inside
        // languages_.
        updateLanguage = languages_[static_cast<std::size_t>(index)];
    } else if (language_) {
        // With nothing to choose from, the list and its label are both hidden.
        language_->Hide();
        FindWindow(kIdLanguageLabel)->Hide();
    }
    updater_.SetLanguage(updateLanguage);
    EnableOptions(false);
    // Has to follow the captions, fonts and hidden controls above, since the smallest dialog size
    // is computed from them.
    GetSizer()->SetSizeHints(this);
    Fit();
}

// Refills the list from the offer and stores offer.configured in the configuration. Each entry
// carries its setting as a string, because positions shift with the offer: without FAT, FAT32 sits
// at position 1 but still carries "2". The list owns these client objects, and Clear deletes the
// old ones.
void CKvUpdaterDlg::RebuildFileSystemList(const FileSystemOffer& offer) {
    // Only the advanced layout creates the list; elsewhere the configuration is left untouched
    // too.
    if (!fileSystem_)
        return;
    fileSystem_->Clear();
    fileSystem_->Append(Text(1156), new wxStringClientData("0"));
    if (offer.fat)
        fileSystem_->Append("FAT", new wxStringClientData("1"));
    if (offer.fat32)
        fileSystem_->Append("FAT32", new wxStringClientData("2"));
    updater_.Config()->SetFileSystem(offer.configured);
    // Position 0 stays selected when no entry carries the configured value.
    int select = 0;
    for (unsigned i = 0; i < fileSystem_->GetCount(); ++i)
        if (static_cast<wxStringClientData*>(fileSystem_->GetClientObject(i))->GetData() ==
            wxString::Format("%d", offer.configured))
            select = static_cast<int>(i);
    fileSystem_->SetSelection(select);
}

}  // namespace hvx::updater
