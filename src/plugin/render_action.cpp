#include "plugin/render_action.h"

#include <cstring>

#include "filter/filter_proc.h"
#include "abi/host_library.h"
#include "keys/key_proc.h"
#include "plugin/report.h"

namespace {

void fillFrameFields(FrameJob& job, const ActionRequest& request) {
    const BITMAPINFOHEADER& format = *request.format;
    job.src = request.srcBits;
    job.dst = request.dstBits;
    job.width = format.biWidth;
    job.bytesPerPixel = static_cast<uint16_t>(format.biBitCount / 8);
    job.rowBytes = static_cast<int32_t>(static_cast<uint32_t>(job.width) * static_cast<uint32_t>(job.bytesPerPixel));
    job.height = format.biHeight;
}

// The options in force at the frame's time. False when the host library
// named no key at all.
bool takeFrameOptions(FrameJob& job, const ActionRequest& request) {
    Key* key = nullptr;
    vft32FindKey(request.keySeq, &key, request.span, request.frameTime);
    if (key == nullptr)
        return false;
    const bool hasPredecessor = key != request.keySeq->keys;
    if (request.span > 1 && hasPredecessor &&
        hueKeyProc(KEY_INTERPOLATE, request.frameTime, &job.option, key - 1, key) != 0)
        return true;
    // Copied from the found key: span 0 or 1, or two keys at one time that
    // cannot be interpolated between.
    std::memcpy(job.option, key->option, sizeof(HueOption));
    return true;
}

} // namespace

int32_t renderAction(const ActionRequest& copy, ActionRequest* caller) {
    FrameJob job = {};
    HueOption option = {}; // codes other than begin, frame and end filter with zero shifts
    if (copy.action != ACTION_END)
        fillFrameFields(job, copy);
    job.option = &option;
    job.frameMode = copy.frameMode;
    job.frameModeGate = copy.frameModeGate;
    job.stage = copy.action;
    job.rowTables = static_cast<RowTables*>(copy.instanceData);

    if (copy.action == ACTION_FRAME && !takeFrameOptions(job, copy))
        return 0;

    const int32_t result = hueFilterProc(&job);
    if (result > 1) {
        reportString(copy.messageProc, static_cast<unsigned>(result), 128);
        return 0;
    }
    if (copy.action == ACTION_BEGIN && result == 1)
        caller->instanceData = job.rowTables;
    return result;
}

int32_t compareAction(const ActionRequest& copy) {
    return IsSameOption(copy.keySeq, hueKeyProc, copy.compareTime, copy.frameTime, HUE_OPTION_SIZE);
}
