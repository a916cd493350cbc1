// The preview's play timer. It runs while a play button is down; the filter
// stops it around its own re-rendering (vft32CloseTimer, vft32OpenTimer), and
// it does not move the preview while the user drags the mover.
#include "core/abi/module_imports.h"
#include "host/vft32/controls.h"
#include "host/vft32/preview_dialog.h"
#include "host/vft32/time_code.h"

namespace {

constexpr UINT kTickMilliseconds = 1000 / PREVIEW_FRAMES_PER_SECOND;

void startTimer(PreviewDialog& preview) {
    preview.timerRunning = SetTimer(preview.dialog, PREVIEW_TIMER_ID, kTickMilliseconds, nullptr) != 0;
}

void stopTimer(PreviewDialog& preview) {
    if (preview.timerRunning)
        KillTimer(preview.dialog, PREVIEW_TIMER_ID);
    preview.timerRunning = false;
}

} // namespace

void setPlaying(PreviewDialog& preview, bool playing) {
    preview.playing = playing;
    if (playing && !preview.timerRunning)
        startTimer(preview);
    else if (!playing)
        stopTimer(preview);
}

void stopPreviewTimer(PreviewDialog& preview) {
    preview.playing = false;
    stopTimer(preview);
}

void advancePreview(PreviewDialog& preview) {
    if (!preview.playing || (preview.mover != nullptr && GetCapture() == preview.mover))
        return;
    PreviewContext& context = *preview.context;
    const uint32_t last = sequenceLastTime(context.request.keySeq);
    context.previewTime = context.previewTime >= last ? 0 : context.previewTime + 1;
    showPreviewTime(preview, nullptr);
    renderPreview(preview);
}

// 1 when the open dialog's timer is stopped; 0 when no dialog is open.
VFT32_API HUE_ENTRY int32_t HUE_CDECL vft32CloseTimer(void) {
    PreviewDialog* preview = openPreviewDialog();
    if (preview == nullptr)
        return 0;
    stopTimer(*preview);
    return 1;
}

// Starts the timer of the dialog of `context` again if it is playing. 1 when
// the dialog is open (and, playing, its timer runs); 0 for another context.
VFT32_API HUE_ENTRY int32_t HUE_CDECL vft32OpenTimer(PreviewContext* context) {
    PreviewDialog* preview = openPreviewDialog();
    if (preview == nullptr || context == nullptr || preview->context != context)
        return 0;
    if (preview->playing && !preview->timerRunning)
        startTimer(*preview);
    return preview->playing && !preview->timerRunning ? 0 : 1;
}
