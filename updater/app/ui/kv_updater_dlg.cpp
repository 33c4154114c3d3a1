/*
 * Runs the main window, which is also the updater's progress sink and the face the update road
 * talks to. A detection thread looks for the player; START stops it, runs the road on the window's
 * thread and pumps events in between, while a second thread animates the operation bar. Calls from
 * other threads reach the controls through poster_, which is detached when the window ends. A
 * close request during an update is only noted, and OnStart carries it out after the road has
 * returned.
 */
#include "updater/app/ui/kv_updater_dlg.h"

#include "updater/app/ui/kv_system_menu.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "updater/app/kv_application.h"
#include "updater/app/kv_cmd_line.h"
#include "updater/app/kv_config_info.h"
#include "updater/app/kv_language.h"
#include "updater/app/kv_resource.h"
#include "updater/app/kv_updater.h"
#include "updater/app/ui/kv_about.h"
#include "updater/app/ui/kv_color_label.h"
#include "updater/app/ui/kv_message_box.h"
#include "updater/app/ui/kv_start_action.h"
#include "updater/app/ui/kv_ui_resources.h"
#include "updater/app/ui/kv_updater_dlg_poster.h"
#include "updater/app/ui/kv_version_details_dlg.h"
#include "updater/device/kv_updater_search.h"
#include "updater/device/kv_usb_msc_dev.h"
#include "updater/device/kv_usb_msc_dev_files.h"
#include "updater/app/kv_text.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include "updater/app/ui/kv_progress_bar.h"
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace hvx::updater {

namespace {

// The update's pauses on the window's thread, cut into short sleeps with the
// window kept alive between them: a fixed pause of the road (a second before
// the media update, the waits of a mode change) must not freeze the window.
class KeepAliveClock : public platform::Clock {
public:
    // The inner clock is held by reference and must outlive this object.
    KeepAliveClock(platform::Clock& inner, std::function<void()> keepAlive)
        : inner_(inner), keepAlive_(std::move(keepAlive)) {}
    std::chrono::milliseconds now() override { return inner_.now(); }
    void sleep(std::chrono::milliseconds d) override {
        // Only the window's thread may pump events, so other threads sleep the whole time in one
        // piece.
        if (!wxThread::IsMain()) {
            inner_.sleep(d);
            return;
        }
        const auto end = inner_.now() + d;
        // The rest is worked out anew from the clock, so time spent in keepAlive_ counts towards
        // the pause. A pause of 50 ms sleeps 20, 20 and 10 ms when pumping takes no time; if the
        // first pump takes 15 ms, only 15 ms are left after it.
        for (auto left = d; left.count() > 0; left = end - inner_.now()) {
            inner_.sleep(std::min(left, std::chrono::milliseconds(20)));
            keepAlive_();
        }
    }

private:
    platform::Clock& inner_;
    std::function<void()> keepAlive_;
};

constexpr int kAskStandardFormat = 3162;
constexpr int kAskFormatAtStart = 3631;
constexpr int kDatabaseNotice = 3636;
constexpr int kClosingNote = 3672;
constexpr int kYes = 6;
}  // namespace

// A layout other than 1 or 2 becomes Advanced. poster_ is shared because the notifier's callback
// and the animation thread keep copies of their own.
CKvUpdaterDlg::CKvUpdaterDlg(CKvUpdaterApplication& app, int layout, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX),
      app_(app),
      updater_(*app.Updater()),
      layout_(layout == 1 ? DialogLayout::Minimal : layout == 2 ? DialogLayout::Standard : DialogLayout::Advanced),
      poster_(std::make_shared<Poster>(this)) {
    updater_.SetProgress(this);
    updater_.SetCancelEvent(&cancel_);
    BuildControls();
    SetTexts();
    Bind(wxEVT_BUTTON, &CKvUpdaterDlg::OnStartButton, this, kIdStart);
    Bind(wxEVT_BUTTON, &CKvUpdaterDlg::OnCloseButton, this, kIdClose);
    Bind(wxEVT_BUTTON, &CKvUpdaterDlg::OnShowDetails, this, kIdShowDetails);
    Bind(wxEVT_BUTTON, [](wxCommandEvent&) {}, kIdDownloadDetails);
    Bind(wxEVT_CHECKBOX, &CKvUpdaterDlg::OnFormatClicked, this, kIdFormat);
    Bind(wxEVT_CHECKBOX, &CKvUpdaterDlg::OnFullEraseClicked, this, kIdFullErase);
    Bind(wxEVT_CHOICE, &CKvUpdaterDlg::OnLanguageChosen, this, kIdLanguage);
    Bind(wxEVT_CHOICE, &CKvUpdaterDlg::OnFileSystemChosen, this, kIdFileSystem);
    Bind(wxEVT_CLOSE_WINDOW, &CKvUpdaterDlg::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &CKvUpdaterDlg::OnCharHook, this);
    Bind(wxEVT_CONTEXT_MENU, &CKvUpdaterDlg::OnContextMenu, this);
    AddSystemMenuEntry(*this, kIdAbout, AboutEntry(), [this] { ShowAbout(*app_.Resource(), *updater_.Config(), this); });
    // Started only after the controls exist and the handlers are bound, since the thread can
    // report to the window as soon as it runs.
    StartDetectionThread();
    // Device nodes changed: handed to the window's thread.
    platform::current().device_notifier().start(
        [poster = poster_, this](platform::DeviceChange) { poster->Post([this] { OnDeviceNodesChanged(); }); });
}

CKvUpdaterDlg::~CKvUpdaterDlg() {
    // The notifier stops before the poster is detached, so the source of new calls ends before
    // their way to the window does.
    platform::current().device_notifier().stop();
    poster_->Detach();
    // A detection still running after Close's bounded wait must not reach a
    // window that is gone: it finds the cancel event set.
    cancel_.set();
    stop_.set();
    wake_.set();
    if (detection_)
        detection_->wait_for(std::chrono::milliseconds(0));
    if (updater_.Progress() == this)
        updater_.SetProgress(nullptr);
}

bool CKvUpdaterDlg::OnGuiThread() const { return wxThread::IsMain(); }

bool CKvUpdaterDlg::SinkClosed() const {
    // Close during an update leaves the window up until the update ends: it
    // goes on showing the progress (and keeps repainting) meanwhile.
    return cancel_.is_set() && !CKvProgress::IsActive();
}

void CKvUpdaterDlg::Post(std::function<void()> call) { poster_->Post(std::move(call)); }

// Handles waiting events from inside a running operation. Button, key and close handlers can
// therefore run in the middle of an update, which is why OnStart, OnCharHook and OnCloseWindow ask
// CKvProgress::IsActive first.
void CKvUpdaterDlg::Pump() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    else if (wxTheApp)
        wxTheApp->Yield(true);
}

// --- The progress sink ---

void CKvUpdaterDlg::SetTotalSteps(int steps) {
    totalSteps_ = steps;
    if (!OnGuiThread()) {
        Post([this, steps] { SetTotalSteps(steps); });
        return;
    }
    if (CKvProgress::IsActive() && !Minimal() && overallBar_) {
        // The range is capped at 65535. With 70000 steps the bar is full after 65535 of them and
        // StepIt leaves it there.
        overallBar_->SetRange(std::min(steps, 0xFFFF));
        overallBar_->SetValue(0);
    }
}

void CKvUpdaterDlg::ReportDriveOperation(int base, int value, int driveIndex) {
    std::uint8_t firstImage = 0;
    updater_.Config()->FindFirstImage(firstImage);
    SetOperation(DriveOperationCode(base, driveIndex, firstImage), value);
}

// The text is logged on the calling thread, but the controls are touched only on the window's
// thread. A call from another thread ends after posting, so it neither pumps events nor moves the
// overall bar.
void CKvUpdaterDlg::SetOperation(int code, int value) {
    operation_ = code;
    operationValue_ = value;
    if (SinkClosed())
        return;
    std::string text;
    app_.Resource()->OperationText(code, text);
    updater_.Log("*" + text);
    if (!OnGuiThread()) {
        Post([this, code, value] { ApplyOperation(code, value); });
        return;
    }
    ApplyOperation(code, value);
    Pump();
    // Mode changes, searching, and the ready and connect states are not counted as steps of the
    // update.
    if (!Minimal() && code != kOpModeChange && code != kOpReady && code != kOpConnectDevice &&
        code != kOpSearching)
        StepIt();
    // The end fills the overall bar even if fewer steps were reported than SetTotalSteps
    // announced.
    if (overallBar_ && (code == kOpError || (code == kOpComplete && !Minimal())))
        overallBar_->SetValue(overallBar_->GetRange());
}

void CKvUpdaterDlg::ApplyOperation(int code, int value) {
    // Tested again because a posted call may run after the sink has closed.
    if (SinkClosed())
        return;
    // animationMutex_ exists only while a START animates the bar. Outside it the range follows the
    // operation's value, at least 1; during it the range stays at 12 and only the position goes
    // back to 0. If the lock is not free within a second, the bar is left as it is and the status
    // text still changes.
    if (!animationMutex_) {
        operationBar_->SetRange(std::max(value, 1));
        operationBar_->SetValue(0);
    } else if (animationMutex_->try_lock_for(std::chrono::milliseconds(1000))) {
        operationBar_->SetValue(0);
        animationMutex_->unlock();
    }
    std::string text;
    app_.Resource()->OperationText(code, text);
    status_->ChangeValue(ToWx(text));
}

void CKvUpdaterDlg::StepOperationBar() {
    if (SinkClosed())
        return;
    // The bar runs round instead of stopping: with range 12 it goes from 11 to 12 and then to 0.
    // That is 13 positions, about 6.5 seconds a round at one step each 500 ms.
    const int next = operationBar_->GetValue() + 1;
    operationBar_->SetValue(next > operationBar_->GetRange() ? 0 : next);
}

void CKvUpdaterDlg::KeepAlive(int) {
    if (SinkClosed() || !OnGuiThread())
        return;
    Pump();
}

void CKvUpdaterDlg::StepIt() {
    if (SinkClosed())
        return;
    if (!OnGuiThread()) {
        Post([this] { StepIt(); });
        return;
    }
    if (!Minimal() && overallBar_ && overallBar_->GetValue() < overallBar_->GetRange())
        overallBar_->SetValue(overallBar_->GetValue() + 1);
}

// Puts the window into its updating state; End is the counterpart. End does not enable START or
// the options again, and OnStart disables both once more after it.
int CKvUpdaterDlg::Begin() {
    CKvProgress::Begin();
    std::string started;
    app_.Resource()->LoadString(3207, started, true);
    updater_.Log(started);
    ApplyOperation(kOpNone, 0);
    if (std::uint16_t forced = app_.CmdLine()->ForcedLanguage())
        updater_.SetLanguage(forced);
    warning_->Show();
    warning_->Flash(true, 500);
    // The warning has just become visible and needs its place in the layout.
    Layout();
    if (format_)
        format_->Disable();
    if (fullErase_)
        fullErase_->Disable();
    if (overallBar_)
        overallBar_->SetValue(0);
    if (showDetails_)
        showDetails_->Disable();
    if (language_ && language_->GetSelection() != wxNOT_FOUND)
        updater_.SetLanguage(languages_[static_cast<std::size_t>(language_->GetSelection())]);
    EnableOptions(false);
    start_->Disable();
    // The window's own close box still works during the update and goes through OnCloseWindow,
    // which defers the close.
    close_->Disable();
    return 0;
}

void CKvUpdaterDlg::End() {
    warning_->Flash(false);
    warning_->Hide();
    if (showDetails_)
        showDetails_->Enable();
    close_->Enable();
    close_->SetFocus();
    CKvProgress::End();
}

// --- The face of the update road ---

bool CKvUpdaterDlg::FormatDataChecked() const { return format_ && format_->GetValue(); }
void CKvUpdaterDlg::CheckFormatData() {
    if (format_)
        format_->SetValue(true);
}
bool CKvUpdaterDlg::FullEraseChecked() const { return fullErase_ && fullErase_->GetValue(); }
void CKvUpdaterDlg::CheckFullErase() {
    if (fullErase_)
        fullErase_->SetValue(true);
}

bool CKvUpdaterDlg::AskYesNo(int id) { return AskUpdateQuestion(app_, id); }

bool CKvUpdaterDlg::GoOnWithout(const std::vector<KvUnkeptFile>& files) {
    std::string list;
    // One row for each file, joined by line breaks without one at the end, as in "a: reason" and
    // below it "b: reason". The same list goes into the box and the log.
    for (const KvUnkeptFile& f : files)
        list += (list.empty() ? "" : "\n") + KvPrintableName(f.name) + ": " + f.why;
    std::string text, logged;
    app_.Resource()->LoadString(kAskGoOnWithout, text);
    app_.Resource()->LoadString(kAskGoOnWithout, logged, true);
    text = FormatText(text, {list});
    logged = FormatText(logged, {list});
    // Losing the player's files is never a default: a run without boxes
    // stops before the erase.
    if (app_.CmdLine()->Silent()) {
        updater_.Log(logged + " No (silent)");
        return false;
    }
    const bool yes = app_.ShowMessage(kMessageQuestion, text) == kYes;
    updater_.Log(logged + (yes ? " Yes" : " No"));
    return yes;
}

void CKvUpdaterDlg::ResetProgress() {
    if (SinkClosed())
        return;
    operationBar_->SetValue(0);
    if (overallBar_)
        overallBar_->SetValue(0);
}

void CKvUpdaterDlg::ReportError(int code) {
    // Remembered for FinishStart, which does not report a result again when the road has already
    // reported it.
    lastRoadReport_ = code;
    app_.ReportError(code);
}

void CKvUpdaterDlg::RefreshVersions() {
    std::string current, upgrade;
    // After a failed read the fields keep the versions they showed before.
    if (ReadVersions(current, upgrade) != 0)
        return;
    current_->ChangeValue(ToWx(current));
    upgrade_->ChangeValue(ToWx(upgrade));
}

void CKvUpdaterDlg::RefreshMediaDetails() {
    ReadDataArea(updater_, 1, "0x%x", details_.dataArea);
    DumpDetails(false);
    if (layout_ != DialogLayout::Advanced)
        return;
    ShowDataArea(details_.dataArea);
    for (wxWindowID group : {1069, 1004, 1070, 1019})
        if (wxWindow* box = FindWindow(group))
            for (wxWindow* child : box->GetChildren())
                child->Disable();
}

// --- START ---

void CKvUpdaterDlg::OnStartButton(wxCommandEvent&) { OnStart(); }

void CKvUpdaterDlg::OnStart() {
    if (CKvProgress::IsActive())
        return;
    wxBusyCursor wait;
    updater_.Log("<User clicked START.>");
    // Detection and the road use the same updater, so the detection has to end first; the wait is
    // limited to 3 seconds.
    StopDetection(3000);
    CKvConfigInfo& config = *updater_.Config();
    CKvCmdLineProcessor& cmd = *app_.CmdLine();
    // The layouts with a format box ask when it is ticked, the configuration formats too and the
    // default answers are off. The Minimal layout has no box and asks only if the configuration
    // wants a confirmation and formats or erases.
    if (!Minimal()) {
        if (FormatDataChecked() && config.MinimalFormat() && !cmd.Default() && !AskYesNo(kAskFormatAtStart))
            return;
    } else if (config.MinimalConfirmation() && (config.MinimalFormat() || config.MinimalErase()) &&
               !AskYesNo(kAskStandardFormat)) {
        return;
    }
    // Must come before Begin: that disables the language list, and DumpSettings records a language
    // only while the list is enabled.
    DumpDetails(true);
    Begin();

    flags_ = 0;
    // Both the mutex and the stop event are shared with the animation thread, so they stay valid
    // for it even if it outlasts the limited wait below.
    animationMutex_ = std::make_shared<std::timed_mutex>();
    auto animationStop = std::make_shared<platform::Event>(platform::Event::Reset::Manual);
    // Begin has just set the range through ApplyOperation, which found no mutex then; the
    // animation needs its fixed range of 12.
    operationBar_->SetRange(12);
    operationBar_->SetValue(0);
    platform::Thread animation([poster = poster_, mutex = animationMutex_, animationStop, this] {
        // The wait is also the timer: a timeout after 500 ms makes one step, and a set event ends
        // the loop without a further delay.
        while (!animationStop->wait(std::chrono::milliseconds(500))) {
            if (!mutex->try_lock_for(std::chrono::milliseconds(1000)))
                continue;
            poster->Post([this] { StepOperationBar(); });
            mutex->unlock();
        }
        std::lock_guard<std::timed_mutex> hold(*mutex);
        poster->Post([this] {
            if (!closed_)
                operationBar_->SetValue(0);
        });
    });

    // Cleared so that a code reported during an earlier START cannot keep FinishStart from
    // reporting the same code now.
    lastRoadReport_ = 0;
    KvStartOutcome outcome;
    {
        // A reference to the search's own pointer, so assigning to it swaps the clock in place.
        // The pointer may be null, in which case the pauses run on the platform's clock.
        platform::Clock*& clock = updater_.SearchDevices().clock;
        platform::Clock* const searchClock = clock;
        KeepAliveClock pauses(searchClock ? *searchClock : platform::clock(), [this] { KeepAlive(0); });
        clock = &pauses;
        KvUpdateRoad road(updater_, *this, SwitchesOf(cmd));
        const int result = road.DoUpdate();
        // Put back before pauses leaves its scope, or the search would keep a pointer to a
        // destroyed object. A null pointer is restored as null.
        clock = searchClock;
        flags_ = road.Flags();
        animationStop->set();
        animation.wait_for(std::chrono::milliseconds(3000));
        // From here ApplyOperation sets the operation bar's range again; the thread holds its own
        // reference to the mutex.
        animationMutex_.reset();
        // Called before End, so the window still counts as updating while FinishStart shows an
        // error or restarts the player.
        outcome = FinishStart(app_, result, flags_, lastRoadReport_);
    }
    End();
    SetOperation(outcome.StatusCode(), 1);
    KeepAlive(0);
    if (outcome.end == KvStartEnd::Complete) {
        std::uint16_t chip = 0xFFFF;
        // The value goes back to 0xFFFF when there is no such device or the read fails, so a
        // half-finished read cannot pass for a revision.
        if (CKvUsbMscDev* msc = updater_.MscDevice(); !msc || msc->GetChipMajorRevId(chip) != 0)
            chip = 0xFFFF;
        // No notice is shown once a close has been requested, as it would hold up the closing
        // window.
        if (!cancel_.is_set() &&
            NeedsDatabaseNotice(chip, cmd.Autoquit() != 0, config.ShowDatabaseNotice() != 0, flags_)) {
            std::string text;
            app_.Resource()->LoadString(kDatabaseNotice, text);
            if (!cmd.Silent())
                app_.ShowMessage(kMessageInformation, text);
        }
    }
    start_->Disable();
    EnableOptions(false);
    // A close requested during the update is carried out here. Otherwise a failed or declined
    // update returns to detection, while a complete one leaves the window open without a new
    // search.
    if (cmd.Autoquit() || closeRequested_)
        CloseAction();
    else if (outcome.end != KvStartEnd::Complete)
        ResumeDetection();
}

void CKvUpdaterDlg::ResumeDetection() {
    // A START that did not update tells the user to reconnect the player and
    // press START again: the detection waits for that device change (the
    // end's status stays until it comes).
    if (detection_ || closed_)
        return;
    // StopDetection left both events set, and a new thread would take that as an order to stop.
    stop_.reset();
    wake_.reset();
    pauseBeforeDetection_ = false;
    busy_ = 0;
    StartDetectionThread();
}

// --- Close, Escape, close box ---

bool CKvUpdaterDlg::StopDetection(int waitMs) {
    // stop_ is set before wake_, so a thread that wakes finds the order to stop already there.
    stop_.set();
    wake_.set();
    if (!detection_)
        return true;
    const bool ended = detection_->wait_for(std::chrono::milliseconds(waitMs));
    // The thread object is dropped only when the thread has ended. After a timeout it is kept, and
    // ResumeDetection then starts no second thread beside it.
    if (ended)
        detection_.reset();
    return ended;
}

void CKvUpdaterDlg::CloseAction() {
    if (closed_)
        return;
    updater_.Log("<User clicked CLOSE.>");
    if (detection_) {
        // Setting cancel_ lets a device operation of the detection end early, so that the limited
        // wait is more likely to be enough. The window closes even if it is not.
        cancel_.set();
        StopDetection(kCloseWaitMs);
    }
    EndWindow();
}

void CKvUpdaterDlg::EndWindow() {
    // Set first, so a further close request finds the window already ended and returns. A modal
    // run is only ended here, while a modeless window is destroyed.
    closed_ = true;
    poster_->Detach();
    if (IsModal())
        EndModal(kIdClose);
    else
        Destroy();
}

void CKvUpdaterDlg::OnCloseButton(wxCommandEvent&) { CloseAction(); }

void CKvUpdaterDlg::OnCloseWindow(wxCloseEvent& event) {
    if (CKvProgress::IsActive()) {
        // During an update the window stays: the waits end, the writes
        // under way finish, and the window closes once the update is done.
        if (event.CanVeto())
            event.Veto();
        // Repeated clicks on the close box are refused too, but the request is logged and the
        // warning extended only once.
        if (!closeRequested_) {
            closeRequested_ = true;
            cancel_.set();
            updater_.Log("Close requested during the update: the window closes when the update has ended.");
            // The warning says so as well, under the one it shows.
            warning_->SetLabel(Text(3637) + "\n" + Text(kClosingNote));
            // The label has grown, and without dropping the cached best size Layout and Fit would
            // still work with the old one.
            warning_->InvalidateBestSize();
            Layout();
            Fit();
        }
        return;
    }
    CloseAction();
}

void CKvUpdaterDlg::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Escape is ignored during an update; unlike the close box it does not even note a request to
    // close.
    if (CKvProgress::IsActive())
        return;
    // Escape ends the window as Close does, with the detection stopped first.
    CloseAction();
}

wxString CKvUpdaterDlg::AboutEntry() {
    std::string title;
    updater_.Config()->Title(title, 120);
    std::string format;
    app_.Resource()->LoadString(3101, format);
    // The ampersand makes the entry's first letter its keyboard mnemonic. Without a title the
    // entry is a plain "About ".
    return "&" + (title.empty() ? wxString("About ") : wxString::Format(ToWx(format), ToWx(title)));
}

void CKvUpdaterDlg::OnContextMenu(wxContextMenuEvent&) {
    // The About entry of the window's menu: GTK windows have no system
    // menu, so it is offered on the window's own context menu too.
    wxMenu menu;
    menu.Append(kIdAbout, AboutEntry());
    if (GetPopupMenuSelectionFromUser(menu) == kIdAbout)
        ShowAbout(*app_.Resource(), *updater_.Config(), this);
}

// --- Options ---

void CKvUpdaterDlg::OnFormatClicked(wxCommandEvent&) {
    // Ticking the box unlocks the file-system list in the Advanced layout, while the Standard
    // layout asks first and takes the tick back on No. SetValue sends no checkbox event, so taking
    // it back does not call this handler again.
    if (format_->GetValue()) {
        if (layout_ == DialogLayout::Advanced) {
            fileSystem_->Enable();
            FindWindow(kIdFileSystemLabel)->Enable();
        } else if (layout_ == DialogLayout::Standard && !AskYesNo(kAskStandardFormat)) {
            format_->SetValue(false);
        }
        return;
    }
    if (layout_ == DialogLayout::Advanced) {
        fileSystem_->Disable();
        FindWindow(kIdFileSystemLabel)->Disable();
        // A full erase includes formatting, so it cannot stay ticked without it;
        // OnFullEraseClicked keeps the same rule from the other side.
        fullErase_->SetValue(false);
    }
}

void CKvUpdaterDlg::OnFullEraseClicked(wxCommandEvent&) {
    if (fullErase_->GetValue() && !format_->GetValue()) {
        format_->SetValue(true);
        // The tick set by the program sends no event, so OnFormatClicked does not run and the list
        // has to be enabled here.
        fileSystem_->Enable();
        FindWindow(kIdFileSystemLabel)->Enable();
    }
}

void CKvUpdaterDlg::OnLanguageChosen(wxCommandEvent&) {
    const int index = language_->GetSelection();
    if (index >= 0 && static_cast<std::size_t>(index) < languages_.size())
        updater_.SetLanguage(languages_[static_cast<std::size_t>(index)]);
}

void CKvUpdaterDlg::OnFileSystemChosen(wxCommandEvent&) {
    const int index = fileSystem_->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    // Each entry carries its file-system number as text in its client data. An entry without data,
    // or with text that is not a number, leaves the configuration unchanged.
    auto* data = static_cast<wxStringClientData*>(fileSystem_->GetClientObject(static_cast<unsigned>(index)));
    long value = 0;
    if (data && data->GetData().ToLong(&value))
        updater_.Config()->SetFileSystem(static_cast<std::uint8_t>(value));
}

void CKvUpdaterDlg::OnShowDetails(wxCommandEvent&) {
    // The detection thread uses the updater: the window waits for a
    // detection under way rather than opening the player beside it.
    if (DetectionBusy())
        return;
    ShowVersionDetails(this, updater_, [this](int code) { app_.ReportError(code); });
}

bool CKvUpdaterDlg::StartEnabled() const { return start_->IsEnabled(); }

void CKvUpdaterDlg::EnableOptions(bool on) {
    // Switches the whole group first and then takes back what depends on other settings.
    // SetEnabled skips controls the current layout does not have.
    for (int id : {static_cast<int>(kIdFormat), static_cast<int>(kIdFullErase), static_cast<int>(kIdFileSystem),
                   static_cast<int>(kIdFileSystemLabel), static_cast<int>(kIdLanguage),
                   static_cast<int>(kIdLanguageLabel)})
        SetEnabled(id, on);
    // The file-system list follows "Format Data Area".
    if (on && fileSystem_ && !format_->GetValue()) {
        SetEnabled(kIdFileSystem, false);
        SetEnabled(kIdFileSystemLabel, false);
    }
    // A language list without languages offers no choice and stays disabled.
    if (on && language_ && languages_.empty()) {
        SetEnabled(kIdLanguage, false);
        SetEnabled(kIdLanguageLabel, false);
    }
}

void CKvUpdaterDlg::SetEnabled(int id, bool on) {
    if (wxWindow* window = FindWindow(id))
        window->Enable(on);
}

void CKvUpdaterDlg::SetValue(int id, const std::string& text) {
    wxWindow* window = FindWindow(id);
    // ChangeValue sends no text event, so filling a field is not taken for typing by the user.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
        edit->ChangeValue(ToWx(text));
    else if (window)
        window->SetLabel(ToWx(text));
}

// --- The details dump ---

KvDumpSettings CKvUpdaterDlg::DumpSettings(bool all) const {
    KvDumpSettings s;
    s.all = all;
    s.minimal = Minimal();
    s.advanced = layout_ == DialogLayout::Advanced;
    CKvConfigInfo& config = *updater_.Config();
    s.version = app_.Resource()->GetVersionString();
    config.BaseSdk(s.baseSdk);
    std::uint16_t vid = 0, pid = 0, alt = 0;
    config.MtpVendorId(vid);
    config.MtpProductId(pid);
    config.MtpAltProductId(alt);
    // The alternative product id appears only when it is not 0: ids 0x1234 and 0xABCD give
    // 1234_ABCD, and an alternative of 1 adds a backslash and 0001.
    s.vidPid = std::string(wxString::Format(alt ? "%04X_%04X\\%04X" : "%04X_%04X", vid, pid, alt).utf8_str());
    std::uint32_t bound = 0;
    config.BoundResourceCount(bound);
    s.boundResources = std::to_string(bound);
    // Where the layout has no format box, the caption comes from the string table and the state
    // from the configuration, so the dump still has its format entry.
    if (format_) {
        s.formatCaption = std::string(format_->GetLabel().utf8_str());
        s.formatChecked = format_->GetValue();
    } else {
        app_.Resource()->LoadString(3145, s.formatCaption);
        s.formatChecked = config.MinimalFormat() != 0;
    }
    if (fullErase_) {
        s.fullEraseCaption = std::string(fullErase_->GetLabel().utf8_str());
        s.fullEraseChecked = fullErase_->GetValue();
    }
    if (language_ && language_->IsEnabled() && language_->GetSelection() != wxNOT_FOUND) {
        s.languageEnabled = true;
        s.languageName = std::string(language_->GetStringSelection().utf8_str());
    }
    return s;
}

void CKvUpdaterDlg::DumpDetails(bool all) {
    // Leaves before any control or configuration value is read, since the lines go only to the
    // log.
    if (!app_.CmdLine()->LogEnabled())
        return;
    for (const std::string& line : DetailsDumpLines(*app_.Resource(), details_, DumpSettings(all)))
        updater_.Log(line);
}

}  // namespace hvx::updater
