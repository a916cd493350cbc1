// vfhost edit: the filter's settings dialog on a key sequence, over a picture
// or one frame of a raw clip, as the editor opens it. OK prints the edited
// keys in the form render takes; Cancel changes nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "core/abi/vft32_host.h"
#include "host/vfhost/clip_keys.h"
#include "host/vfhost/command_args.h"
#include "host/vfhost/commands.h"
#include "host/vfhost/console_text.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/host_key_seq.h"
#include "host/vfhost/image_io.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/raw_stream.h"

namespace {

// Exit status of a cancelled edit: nothing was printed or written.
constexpr int kEditCancelled = 3;

struct EditPlan {
    std::string modulePath;
    ClipKeys clip;
    std::string picturePath;
    std::string rawPath;
    int32_t rawWidth = 0, rawHeight = 0;
    uint32_t rawFrame = 0;
    std::string outputPath; // empty: standard output
};

EditPlan readPlan(int argc, char** argv) {
    CommandArgs args(argc, argv);
    EditPlan plan;
    plan.modulePath = args.take("the filter module");
    while (!args.done()) {
        if (takeClipKeysOption(args, plan.clip))
            continue; // --keys or --frames
        if (args.takeOption("--picture")) {
            plan.picturePath = args.take("the picture after --picture");
        } else if (args.takeOption("--raw")) {
            args.takeSize("--raw", plan.rawWidth, plan.rawHeight);
            plan.rawPath = args.take("the raw bgr24 clip after --raw WIDTHxHEIGHT");
        } else if (args.takeOption("--frame")) {
            plan.rawFrame = args.takeTime("--frame");
        } else if (args.takeOption("--out")) {
            plan.outputPath = args.take("the key file after --out");
        } else {
            args.unexpected();
        }
    }
    if (!plan.picturePath.empty() && !plan.rawPath.empty())
        args.usageError("give --picture or --raw, not both");
    return plan;
}

// Frame `rawFrame` of a raw bgr24 clip (top row first), as a bottom-up
// frame. The clip is read to its end, one frame at a time, so that a clip
// that is not whole frames is refused however long it is.
DibFrame rawClipFrame(const EditPlan& plan) {
    DibFrame frame = newDibFrame(plan.rawWidth, plan.rawHeight, plan.rawPath);
    const RawFormat format{plan.rawWidth, plan.rawHeight, 24, false};
    std::vector<uint8_t> packed(format.frameBytes());
    RawInput clip(plan.rawPath, format);
    while (clip.readFrame(packed.data()))
        if (clip.framesRead() == uint64_t(plan.rawFrame) + 1)
            fillDibFromTopDown(frame, packed.data(), false);
    if (plan.rawFrame >= clip.framesRead())
        fail(plan.rawPath + ": has no frame " + std::to_string(plan.rawFrame) + " (it has " +
             std::to_string(clip.framesRead()) + ")");
    return frame;
}

void showPreviewPicture(const EditPlan& plan) {
    if (plan.picturePath.empty() && plan.rawPath.empty())
        return; // the library's own picture
    const DibFrame frame = plan.rawPath.empty() ? loadPicture(plan.picturePath) : rawClipFrame(plan);
    if (vft32SetPreviewPicture(&frame.header, frame.bits.data()) == 0)
        fail((plan.rawPath.empty() ? plan.picturePath : plan.rawPath) + ": the dialog cannot show this picture");
}

// The editor shows the module's messages in a message box of its own.
int32_t __cdecl showModuleMessage(int32_t, int32_t, const char* text, int32_t) {
    MessageBoxA(GetActiveWindow(), text, "vfhost", MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    return 0;
}

// A dialog that cannot be created looks to the module like a cancel; the
// program tells the difference first.
void requireDisplay() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr)
        fail("edit: there is no display to show the settings dialog on (under Wine, set DISPLAY to an X display)");
    DestroyWindow(probe);
}

std::vector<KeyEntry> keysOf(const KeySeq& seq) {
    std::vector<KeyEntry> keys;
    for (int32_t i = 0; i < seq.count; ++i) {
        const Key& key = seq.keys[i];
        keys.push_back({key.time, key.option->hueShift, key.option->saturationShift});
    }
    return keys;
}

} // namespace

int runEdit(int argc, char** argv) {
    const EditPlan plan = readPlan(argc, argv);
    if (!plan.outputPath.empty())
        checkOutputPath(plan.outputPath);
    requireDisplay();
    const LoadedModule& module = loadFilterModule(plan.modulePath);
    HostKeySeq seq(module, plan.clip.haveKeys ? &plan.clip.keys : nullptr, clipFramesOf(plan.clip));
    showPreviewPicture(plan);

    ActionRequest request = {};
    request.action = ACTION_EDIT;
    request.keySeq = seq.get();
    request.messageProc = showModuleMessage;
    // The dialog's items are made of classes the host registers.
    if (vft32RegisterDialogClasses() != 1)
        fail("edit: the settings dialog's window classes cannot be registered");
    if (module.vfAction(0, &request) != 1) {
        printError("edit cancelled: the keys are unchanged");
        return kEditCancelled;
    }
    const std::string keys = formatKeyList(keysOf(*seq.get()));
    if (plan.outputPath.empty())
        printLine(keys);
    else
        writeWholeFile(plan.outputPath, std::vector<uint8_t>(keys.begin(), keys.end()));
    return 0;
}
