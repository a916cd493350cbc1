#include "hue_vft/plugin/render_action.h"

#include <cstring>

#include "core/abi/module_imports.h"
#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"
#include "hue_vft/plugin/report.h"

namespace {

// A rendering run's action codes go to the filter as its stages.
static_assert(int32_t{ACTION_BEGIN} == FILTER_STAGE_BEGIN && int32_t{ACTION_FRAME} == FILTER_STAGE_FRAME &&
                  int32_t{ACTION_END} == FILTER_STAGE_END,
              "action codes are filter stages");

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
    if (copy.action != ACTION_END) {
        const BITMAPINFOHEADER& format = *copy.format;
        job = frameJobOf(copy.srcBits, copy.dstBits, format.biWidth, format.biHeight, format.biBitCount / 8);
    }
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
