// The Windows updater services and the locks every program of the kit
// takes: the class table, the named-mutex and lock-file instance rules with
// their "come to the front" request (within a process and against a second
// process that holds the locks and is then killed), the device lock, and
// the device notifier's window thread.

#include "platform/device_lock.h"
#include "platform/updater_services.h"
#include "platform/windows/windows_backend.h"
#include "platform/windows/windows_device_notifier.h"
#include "platform/windows/windows_os_class.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>
#include <dbt.h>

using namespace hvx::platform;

namespace {

// Exercises the updater services and locks on the running system, with real windows, mutexes,
// files and a second process. The cross-process test starts this same program again with a filter
// for the Holder test and passes the lock folder in an environment variable; an event tells the
// parent when both locks are held. The parent then finds them taken, kills the child and takes
// them itself. The notifier test sends device messages straight to the hidden window, so no
// hardware has to change.
constexpr const char* kNoWindows =
    "no window could be created; under wine without an X display, choose its null graphics driver "
    "(HKCU\\Software\\Wine\\Drivers, Graphics = null)";

// A temporary folder that lives as long as the object. Process id and counter make the name unique
// across processes and within one. Declare it before the locks placed in it: locals are destroyed
// in reverse order, so the lock files are closed before the folder is removed.
class Folder {
public:
    Folder() {
        path = (std::filesystem::temp_directory_path() /
                ("hvx-us-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++counter)))
                   .string();
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        // The error_code overload does not throw for a file that cannot be removed, which matters
        // in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    static inline int counter = 0;
};

TEST(WindowsOsClass, FromTheSystemVersion) {
    // Class 10 takes whatever the table does not support, including 5.1 when the system is not NT,
    // so the NT flag outranks the numbers. The hotfix flag matters only for 6.0, where it turns 7
    // into 8; 6.1 is 9 with or without it.
    struct Case {
        unsigned long major, minor;
        bool nt, hotfix;
        int os_class;
    } cases[] = {
        {5, 0, true, false, 2},  {5, 1, true, false, 3},  {5, 2, true, false, 4},  {6, 0, true, false, 7},
        {6, 0, true, true, 8},   {6, 1, true, false, 9},  {6, 1, true, true, 9},   {6, 2, true, false, 9},
        {6, 3, true, false, 9},  {10, 0, true, false, 9}, {4, 0, true, false, 10}, {4, 10, false, false, 10},
        {5, 1, false, false, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windows::os_class_from_version({c.major, c.minor, c.nt}, c.hotfix), c.os_class)
            << c.major << "." << c.minor << (c.nt ? "" : " (not NT)") << (c.hotfix ? " hotfix" : "");
}

TEST(WindowsUpdaterServices, AnswersOfTheRunningSystem) {
    auto services = windows::make_windows_updater_services();
    EXPECT_EQ(services->name(), "windows");
    // Every system these tests run on is supported.
    EXPECT_NE(services->os_class(), 10);
    EXPECT_EQ(services->os_class(), services->os_class());
    EXPECT_NE(services->user_default_language(), 0);
    // 12345 stands in for a number without a known message: it must still yield some text, and
    // none of the texts may end in a line break.
    for (int error : {EACCES, ENOENT, EBUSY, 12345}) {
        std::string text = services->os_error_text(error);
        EXPECT_FALSE(text.empty()) << error;
        EXPECT_NE(text.back(), '\n') << error;
    }
    // Only other programs' windows are closed; none has this title.
    EXPECT_FALSE(services->close_windows_titled("HVX no such window " + std::to_string(::GetTickCount64())));
}

TEST(WindowsUpdaterServices, ClosesAnotherProgramsWindowOnlyWhenAsked) {
    // A window of this process with the title is left alone.
    const std::wstring title = L"HVX closer test " + std::to_wstring(::GetCurrentProcessId());
    HWND own = ::CreateWindowExW(0, L"STATIC", title.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(own, nullptr) << kNoWindows;
    auto services = windows::make_windows_updater_services();
    // The title holds only ASCII characters, so narrowing them one by one loses nothing.
    std::string narrow_title(title.begin(), title.end());
    // False means that nothing was closed: the only window with this title belongs to the calling
    // process.
    EXPECT_FALSE(services->close_windows_titled(narrow_title));
    EXPECT_TRUE(::IsWindow(own));
    ::DestroyWindow(own);
}

TEST(WindowsUpdaterServices, NamedMutexRuleAndTheFrontRequest) {
    auto services = windows::make_windows_updater_services();
    // The process id keeps parallel test runs from seeing each other's instance.
    const std::string name = "KvUpdaterApp.exeOrvaneSDK Device " + std::to_string(::GetCurrentProcessId());
    std::unique_ptr<InstanceLock> first, second;
    int error = 0;
    ASSERT_EQ(services->acquire_instance(name, first, error), InstanceResult::First);
    // Windows lets the thread that owns a mutex take it again, so a wait would succeed here. The
    // second claim has to be refused because the name already exists.
    EXPECT_EQ(services->acquire_instance(name, second, error), InstanceResult::AlreadyRunning);
    EXPECT_EQ(second, nullptr);

    EXPECT_FALSE(services->ask_instance_to_front(name));  // no handler yet
    std::atomic<int> asked{0};
    first->set_raise_handler([&] {
        ++asked;
        return true;
    });
    EXPECT_TRUE(services->ask_instance_to_front(name));
    EXPECT_TRUE(services->ask_instance_to_front(name));
    // The count is read right after the calls, so a request must not return before the handler has
    // run. Its return value becomes the answer to the caller, as the handler below shows with
    // false.
    EXPECT_EQ(asked.load(), 2);
    first->set_raise_handler([] { return false; });  // no window to raise
    EXPECT_FALSE(services->ask_instance_to_front(name));

    // Releasing the lock ends both roles: the name can be claimed again and front requests find
    // nobody.
    first.reset();
    EXPECT_FALSE(services->ask_instance_to_front(name));
    ASSERT_EQ(services->acquire_instance(name, second, error), InstanceResult::First);

    // A backslash in the name never picks a namespace of its own.
    const std::string global = "Global\\HvxTest" + std::to_string(::GetCurrentProcessId());
    const std::string flat = "Global_HvxTest" + std::to_string(::GetCurrentProcessId());
    std::unique_ptr<InstanceLock> a, b;
    ASSERT_EQ(services->acquire_instance(global, a, error), InstanceResult::First);
    EXPECT_EQ(services->acquire_instance(flat, b, error), InstanceResult::AlreadyRunning);
}

TEST(WindowsDeviceLock, OneHolderAtATime) {
    Folder folder;
    const std::string path = folder.path + "\\hvx-device-player-1.lock";
    DeviceLockAttempt first = lock_file_exclusively(path);
    ASSERT_EQ(first.result, DeviceLockResult::Locked) << first.detail;
    // Busy must be kept apart from Failed below: here another holder has the file, there the
    // folder does not exist and the file cannot be opened.
    EXPECT_EQ(lock_file_exclusively(path).result, DeviceLockResult::Busy);
    first.lock.reset();
    // The attempt is a temporary, so its lock is released at the end of this statement.
    EXPECT_EQ(lock_file_exclusively(path).result, DeviceLockResult::Locked);
    DeviceLockAttempt failed = lock_file_exclusively(folder.path + "\\missing\\x.lock");
    EXPECT_EQ(failed.result, DeviceLockResult::Failed);
    EXPECT_NE(failed.detail.find("missing"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(windows::windows_device_lock_folder()));
}

// Runs in the second process only: holds the instance and device locks of
// the folder it is given, answers front requests, and waits to be killed.
TEST(WindowsLocksAcrossProcesses, Holder) {
    const char* folder = std::getenv("HVX_TEST_LOCK_HOLDER");
    if (!folder)
        GTEST_SKIP() << "runs as the second process of CrashedHolderReleasesEverything";
    std::unique_ptr<InstanceLock> lock;
    int error = 0;
    // If a lock cannot be taken, the child ends without signalling and the parent's wait below
    // runs out.
    ASSERT_EQ(acquire_file_instance_lock(folder, "updater", lock, error), InstanceResult::First);
    lock->set_raise_handler([] { return true; });
    DeviceLockAttempt device = lock_file_exclusively(std::string(folder) + "\\hvx-device-player.lock");
    ASSERT_EQ(device.result, DeviceLockResult::Locked);
    const std::wstring ready_name = L"hvx-test-holder-" + std::to_wstring(::GetCurrentProcessId());
    // The event is opened, not created, because the parent made it under this process's id before
    // letting the child run.
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, ready_name.c_str());
    // Signalled only now that both locks are held. The sleep that follows is also a limit: should
    // the parent die, the child leaves by itself after 30 seconds.
    if (ready)
        ::SetEvent(ready);
    ::Sleep(30000);
}

TEST(WindowsLocksAcrossProcesses, CrashedHolderReleasesEverything) {
    // With the variable set this process is itself the child, and must not start another one.
    if (std::getenv("HVX_TEST_LOCK_HOLDER"))
        GTEST_SKIP();
    Folder folder;
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The child inherits this process's environment at creation, so the variable is set just
    // before and removed just after.
    ASSERT_TRUE(::SetEnvironmentVariableA("HVX_TEST_LOCK_HOLDER", folder.path.c_str()));
    // The quotes keep a program path with spaces in one piece. CreateProcessW may write to the
    // command line, so it is given the string's own buffer.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WindowsLocksAcrossProcesses.Holder";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // The event's name needs the child's process id, which exists only after creation. Starting
    // suspended gives time to make the event before the child looks for it.
    BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                    nullptr, &startup, &child);
    ::SetEnvironmentVariableA("HVX_TEST_LOCK_HOLDER", nullptr);
    ASSERT_TRUE(started);
    HANDLE ready =
        ::CreateEventW(nullptr, TRUE, FALSE, (L"hvx-test-holder-" + std::to_wstring(child.dwProcessId)).c_str());
    ::ResumeThread(child.hThread);
    // 20 seconds is shorter than the child's 30-second sleep, so the child still holds its locks
    // when the wait succeeds.
    ASSERT_EQ(::WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);

    std::unique_ptr<InstanceLock> lock;
    int error = 0;
    EXPECT_EQ(acquire_file_instance_lock(folder.path, "updater", lock, error), InstanceResult::AlreadyRunning);
    // The request crosses the process boundary and is answered by the handler the child installed.
    EXPECT_TRUE(ask_file_instance_to_front(folder.path, "updater"));
    const std::string device_path = folder.path + "\\hvx-device-player.lock";
    EXPECT_EQ(lock_file_exclusively(device_path).result, DeviceLockResult::Busy);

    ::TerminateProcess(child.hProcess, 3);
    ::WaitForSingleObject(child.hProcess, 10000);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(ready);
    // The killed child ran no destructors, so the system alone has released its locks. The lock
    // files may still be there, and their mere presence must not count as being held. Waiting for
    // the process to end comes first, because termination is not immediate.
    EXPECT_EQ(acquire_file_instance_lock(folder.path, "updater", lock, error), InstanceResult::First);
    EXPECT_EQ(lock_file_exclusively(device_path).result, DeviceLockResult::Locked);
}

TEST(WindowsDeviceNotifier, ArrivalAndRemovalFromTheWindowThread) {
    windows::WindowsDeviceNotifier notifier;
    // Atomics, because the callback runs on the notifier's thread while the test reads here.
    std::atomic<int> arrivals{0}, removals{0};
    std::atomic<DWORD> thread{0};
    notifier.start([&](DeviceChange change) {
        thread = ::GetCurrentThreadId();
        ++(change == DeviceChange::Arrival ? arrivals : removals);
    });
    // The window is looked up at once, so start() must not return before it exists.
    HWND window = ::FindWindowW(L"HvxDeviceNotifierWindow", nullptr);
    ASSERT_NE(window, nullptr) << kNoWindows;
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, 0);  // not reported
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);  // not reported
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
    // SendMessageW returns only after the window has handled the message, so the counts are final
    // here. Four messages were sent and two were reported.
    EXPECT_EQ(arrivals.load(), 1);
    EXPECT_EQ(removals.load(), 1);
    EXPECT_NE(thread.load(), ::GetCurrentThreadId());

    // A new subscriber replaces the old one; stop() takes the window away.
    std::atomic<int> second{0};
    notifier.start([&](DeviceChange) { ++second; });
    // The window is looked up again because the second start() may have replaced it.
    window = ::FindWindowW(L"HvxDeviceNotifierWindow", nullptr);
    ASSERT_NE(window, nullptr);
    ::SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    EXPECT_EQ(second.load(), 1);
    EXPECT_EQ(arrivals.load(), 1);
    // The callback refers to counters declared after the notifier, which are destroyed before it.
    // Stopping here ends the callbacks while the counters still exist.
    notifier.stop();
    EXPECT_EQ(::FindWindowW(L"HvxDeviceNotifierWindow", nullptr), nullptr);
}

}  // namespace
