// vfhost edit: the settings dialog opened by the host program, driven from
// outside its process as a user would, OK printing the edited keys and
// Cancel changing nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <thread>

#include "host_process.h"

namespace {

// Runs the host on a second thread while the test thread polls for that process's dialog, sends it
// trackbar and button messages, and joins. The atomic process id, nonzero once the host has
// started, tells the polling side which process to look for. The HostRun is filled on the second
// thread, so it is read only after the join. The missing-frame test expects no dialog and calls
// the host directly.
const wchar_t kDialogCaption[] = L"色相和飽和度";

// Passed through EnumWindows as its LPARAM: processId goes in, found comes back and stays null
// when no window matches.
struct DialogSearch {
    DWORD processId;
    HWND found;
};

// FALSE ends the enumeration at the first match, TRUE moves on to the next window. Hidden windows
// are passed over, so nothing is driven before it shows.
BOOL CALLBACK findSettingsDialog(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<DialogSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    if (owner == search->processId && IsWindowVisible(window) && wcscmp(caption, kDialogCaption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The settings dialog of that one host process (other tests may show theirs
// at the same time), once it shows.
HWND waitForDialog(const std::atomic<uint32_t>& processId) {
    // 800 tries 25 ms apart: about 20 seconds before giving up with null.
    for (int i = 0; i < 800; ++i) {
        if (processId.load() != 0) {
            DialogSearch search = {processId.load(), nullptr};
            EnumWindows(findSettingsDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found != nullptr)
                return search.found;
        }
        Sleep(25);
    }
    return nullptr;
}

// Runs `vfhost edit ARGS`, and once its dialog shows, `drive` on it.
template <typename Drive>
HostRun editWith(const std::vector<std::string>& args, Drive drive) {
    HostRun run;
    std::atomic<uint32_t> processId{0};
    std::thread host([&] { run = runHost(args, std::string(), &processId); });
    HWND dialog = waitForDialog(processId);
    // Not a reason to leave early: the thread must still be joined below, because destroying a
    // joinable std::thread ends the whole test program.
    EXPECT_NE(dialog, nullptr) << "the settings dialog did not show";
    if (dialog != nullptr) {
        drive(dialog);
    } else if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId.load())) {
        TerminateProcess(process, 99); // a host that never shows its dialog would hang the test
        CloseHandle(process);
    }
    host.join();
    return run;
}

void moveTrackbar(HWND dialog, int id, int position) {
    HWND trackbar = GetDlgItem(dialog, id);
    SendMessageW(trackbar, TBM_SETPOS, TRUE, position);
    // TBM_SETPOS does not notify the parent, so the scroll message a drag would cause is sent by
    // hand. The position travels in the high word: -55 becomes 0xFFC9, which is -55 again when
    // read as a signed 16-bit value.
    SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(trackbar));
}

TEST(HostEdit, OkPrintsTheEditedKeys) {
    const HostRun run = editWith({"edit", "hue.vft", "--keys", "0:10,20 9:30,40"}, [](HWND dialog) {
        moveTrackbar(dialog, 260, 77);
        moveTrackbar(dialog, 261, -55);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // Trackbar 260 sets the first value of key 0 and 261 the second; key 9 must come through
    // untouched.
    EXPECT_EQ(run.out, "0:77,-55 9:30,40\n");
}

TEST(HostEdit, CancelChangesNothing) {
    ScratchDir dir;
    const HostRun run =
        editWith({"edit", "hue.vft", "--keys", "0:10,20 9:30,40", "--out", dir.path("keys.txt")}, [](HWND dialog) {
            // Gives Cancel an edit to discard.
            moveTrackbar(dialog, 260, 120);
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    // Cancelling has its own exit code, distinct from the 1 of a refused input.
    EXPECT_EQ(run.exitCode, 3u);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("cancelled"), std::string::npos) << run.err;
    EXPECT_EQ(dir.files(), std::vector<std::string>()) << "no key file written";
}

TEST(HostEdit, OverAFrameOfARawClipWritesTheKeyFile) {
    ScratchDir dir;
    // Two frames of 8x6 at 3 bytes a pixel, 288 bytes, so frame 1 exists.
    std::vector<uint8_t> clip(2 * 8 * 6 * 3);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<uint8_t>(i * 7);
    writeFile(dir.path("clip.bgr"), clip);
    const HostRun run = editWith(
        {"edit", "hue.vft", "--raw", "8x6", dir.path("clip.bgr"), "--frame", "1", "--out", dir.path("keys.txt")},
        [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<uint8_t> keys = readFile(dir.path("keys.txt"));
    EXPECT_EQ(std::string(keys.begin(), keys.end()), "0:-10,-10 9:10,10") << "the filter's own new keys";
}

TEST(HostEdit, MissingClipFrameIsRefused) {
    ScratchDir dir;
    writeFile(dir.path("clip.bgr"), std::vector<uint8_t>(8 * 6 * 3, 0x20));
    const HostRun run = runHost({"edit", "hue.vft", "--raw", "8x6", dir.path("clip.bgr"), "--frame", "4"});
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("clip.bgr"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

} // namespace
