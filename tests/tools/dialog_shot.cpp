// dialog_shot RECT DONE: holds the settings dialog of hue.vft open for a
// picture of it (tools/screenshot-dialog.sh). Four keys, the second current,
// the preview between the second and the third, the hue slider focused. Once
// the dialog is up and painted it writes the dialog's screen rectangle to the
// file RECT ("left top width height") and waits, up to a minute, until the
// file DONE exists; then it cancels the dialog, so nothing is committed.
// Runs beside hue.vft and Vft32.dll (the build's bin folder).
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/abi/vft32_host.h"
#include "host_fixture.h"
#include "hue_vft/dialog/resource_ids.h"
#include "preview_driver.h"

namespace {

constexpr DWORD kWaitForPictureMs = 60000;

bool writeRect(const char* path, const RECT& rect) {
    FILE* out = std::fopen(path, "w");
    if (out == nullptr)
        return false;
    const bool written =
        std::fprintf(out, "%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top) > 0;
    return std::fclose(out) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dialog_shot RECT DONE\n");
        return 2;
    }
    const char* rectPath = argv[1];
    const char* donePath = argv[2];
    KeySeq* seq = newKeySeq({{0, -10, -10}, {40, 60, 30}, {75, 120, 40}, {120, 10, 10}});
    if (seq == nullptr) {
        std::fprintf(stderr, "dialog_shot: the host library made no key sequence\n");
        return 1;
    }
    std::string failure = "the settings dialog did not open";
    ActionRequest request = editRequest(seq);
    runEditAction(request, [&](DialogSession& s) {
        s.click(IDC_KEY_STRIP, s.keyX(1), 8);
        s.click(IDC_POSITION_MOVER, s.moverRight() * 5 / 12, 5); // between the second key and the third
        SetFocus(s.item(IDC_HUE_SLIDER));
        s.pump(500);
        RECT rect;
        GetWindowRect(s.dialog, &rect);
        if (!writeRect(rectPath, rect))
            failure = std::string(rectPath) + ": cannot be written";
        else if (!s.pumpUntil([&] { return GetFileAttributesA(donePath) != INVALID_FILE_ATTRIBUTES; },
                              kWaitForPictureMs))
            failure = std::string(donePath) + ": did not appear within a minute";
        else
            failure.clear();
        s.end(IDCANCEL);
    });
    vft32DeleteKeySeq(seq);
    if (!failure.empty()) {
        std::fprintf(stderr, "dialog_shot: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
