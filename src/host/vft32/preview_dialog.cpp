// PreviewDlgProc, the procedure of a filter's settings dialog. It fills the
// host's area of the filter's PreviewContext and keeps it current, paints the
// source picture and the preview, drives the key strip, the mover, the icon
// buttons and Add, and passes every message on to the filter's own dialog
// procedure, which edits the current key's options and ends the dialog. Only
// the preview's own timer ticks, and key-strip clicks while the keys are
// locked, stay here.
#include "host/vft32/preview_dialog.h"

#include <commctrl.h>

#include <cstring>
#include <new>

#include "core/abi/dialog_items.h"
#include "core/abi/module_imports.h"
#include "host/vft32/common_controls.h"
#include "host/vft32/controls.h"
#include "host/vft32/key_insert.h"
#include "host/vft32/key_search.h"
#include "host/vft32/option_at_time.h"
#include "host/vft32/time_code.h"

namespace {

const char kStateProperty[] = "Vft32PreviewDialog";
// The help file's entry when the filter's string table has none.
const char kDefaultHelpText[] = "VFILTER.HLP>d";
constexpr UINT_PTR kSourceAreaId = 1, kPreviewAreaId = 2;
// Used when the template has no preview area to take the size from.
constexpr int32_t kDefaultAreaWidth = 120, kDefaultAreaHeight = 90;

PreviewDialog* innermostDialog = nullptr;

PreviewDialog* stateOf(HWND dialog) {
    return static_cast<PreviewDialog*>(GetPropA(dialog, kStateProperty));
}

KeySeq* workSeq(const PreviewDialog& preview) {
    return preview.context->request.keySeq;
}

bool hasKeys(const KeySeq* seq) {
    return seq != nullptr && seq->keys != nullptr && seq->count > 0;
}

INT_PTR passOn(PreviewDialog& preview, UINT message, WPARAM wParam, LPARAM lParam) {
    DLGPROC procedure = preview.context->dialogProc;
    return procedure != nullptr ? procedure(preview.dialog, message, wParam, lParam) : FALSE;
}

// ---- Picture areas ------------------------------------------------------

void paintPicture(HWND area, HDC dc, const Picture& picture, const uint8_t* bits) {
    RECT client;
    GetClientRect(area, &client);
    if (picture.width > 0 && bits != nullptr) {
        const int x = (client.right - picture.width) / 2, y = (client.bottom - picture.height) / 2;
        const BITMAPINFO format = formatOf(picture);
        SetDIBitsToDevice(dc, x, y, picture.width, picture.height, 0, 0, 0, picture.height, bits, &format,
                          DIB_RGB_COLORS);
        ExcludeClipRect(dc, x, y, x + picture.width, y + picture.height);
    }
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// The two static items paint the pictures instead of their text.
LRESULT CALLBACK pictureAreaProc(HWND area, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR which,
                                 DWORD_PTR data) {
    const PreviewDialog* preview = reinterpret_cast<const PreviewDialog*>(data);
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(area, &paint);
        paintPicture(area, dc, preview->source,
                     which == kPreviewAreaId ? preview->previewBits.data() : preview->source.bits.data());
        EndPaint(area, &paint);
        return 0;
    }
    default:
        return defSubclassProc(area, message, wParam, lParam);
    }
}

// ---- Start and end ------------------------------------------------------

void findItems(PreviewDialog& preview) {
    HWND dialog = preview.dialog;
    preview.sourceArea = GetDlgItem(dialog, IDC_SOURCE_PICTURE);
    preview.previewArea = GetDlgItem(dialog, IDC_PREVIEW_PICTURE);
    preview.keyStrip = GetDlgItem(dialog, IDC_KEY_STRIP);
    preview.mover = GetDlgItem(dialog, IDC_POSITION_MOVER);
    preview.keyTime = GetDlgItem(dialog, IDC_SOURCE_TIME);
    preview.previewTime = GetDlgItem(dialog, IDC_PREVIEW_TIME);
    preview.playSource = GetDlgItem(dialog, IDC_PLAY_SOURCE);
    preview.playPreview = GetDlgItem(dialog, IDC_PLAY_PREVIEW);
    preview.lock = GetDlgItem(dialog, IDC_LOCK);
    preview.keyButton = GetDlgItem(dialog, IDC_KEY_BUTTON);
    preview.addButton = GetDlgItem(dialog, IDC_ADD_KEY);
}

// The preview's frame job: the picture scaled to the preview area, filtered
// into a buffer of the same size, with its own option record and row tables.
void beginPreviewJob(PreviewDialog& preview) {
    int32_t width = kDefaultAreaWidth, height = kDefaultAreaHeight;
    RECT area;
    if (preview.previewArea != nullptr && GetClientRect(preview.previewArea, &area)) {
        width = area.right;
        height = area.bottom;
    }
    preview.source = fitPicture(previewPicture(), width, height);
    if (!preview.previewBits.assign(preview.source.bits.data(), preview.source.bits.size()))
        preview.source = Picture{}; // no destination: no preview job

    PreviewContext& context = *preview.context;
    FrameJob& job = context.previewJob;
    job = frameJobOf(preview.source.bits.empty() ? nullptr : preview.source.bits.data(),
                     preview.previewBits.empty() ? nullptr : preview.previewBits.data(), preview.source.width,
                     preview.source.height, 3);
    job.option = &preview.previewOption;
    job.stage = FILTER_STAGE_BEGIN;
    if (context.filterProc != nullptr)
        context.filterProc(&job); // allocates the row tables; without them frames are left alone
    job.stage = FILTER_STAGE_FRAME;
}

void endPreviewJob(PreviewDialog& preview) {
    PreviewContext& context = *preview.context;
    FrameJob& job = context.previewJob;
    if (context.filterProc != nullptr && job.rowTables != nullptr) {
        job.stage = FILTER_STAGE_END;
        context.filterProc(&job);
    }
    // The buffers go with the dialog.
    job.src = job.dst = nullptr;
    job.rowTables = nullptr;
}

// The current key is the one the filter names, or the first.
void takeCurrentKey(PreviewDialog& preview) {
    PreviewContext& context = *preview.context;
    KeySeq* seq = workSeq(preview);
    preview.currentIndex = -1;
    if (!hasKeys(seq))
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(seq->keys);
    const uintptr_t named = reinterpret_cast<uintptr_t>(context.currentKey);
    const uintptr_t end = first + sizeof(Key) * static_cast<uintptr_t>(seq->count);
    if (named >= first && named < end && (named - first) % sizeof(Key) == 0) {
        preview.currentIndex = static_cast<int32_t>((named - first) / sizeof(Key));
    } else {
        preview.currentIndex = 0;
        context.currentKey = seq->keys;
    }
    if (seq->keys[preview.currentIndex].option != nullptr)
        preview.previewOption = *seq->keys[preview.currentIndex].option;
}

// String 4 of the dialog's instance, the filter's help file and window as
// "file>window"; blanks before the ">" are not part of the file name.
void loadHelpText(PreviewDialog& preview) {
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(preview.dialog, GWLP_HINSTANCE));
    char text[sizeof preview.helpText] = {};
    if (LoadStringA(instance, IDS_HELP_FILE, text, sizeof text) <= 0)
        std::strcpy(text, kDefaultHelpText);
    char* out = preview.helpText;
    for (const char* in = text; *in != '\0'; ++in) {
        if (*in == '>') {
            while (out > preview.helpText && out[-1] == ' ')
                --out;
        }
        *out++ = *in;
    }
    *out = '\0';
}

INT_PTR startDialog(HWND dialog, WPARAM wParam, LPARAM lParam) {
    PreviewContext* context = reinterpret_cast<PreviewContext*>(lParam);
    if (context == nullptr)
        return TRUE; // not a filter's settings dialog: nothing to run
    PreviewDialog* preview = new (std::nothrow) PreviewDialog;
    if (preview == nullptr) {
        EndDialog(dialog, -1); // as a dialog that could not be created: nothing is committed
        return TRUE;
    }
    preview->dialog = dialog;
    preview->context = context;
    preview->outer = innermostDialog;
    innermostDialog = preview;
    SetPropA(dialog, kStateProperty, preview);

    findItems(*preview);
    takeCurrentKey(*preview);
    beginPreviewJob(*preview);
    loadHelpText(*preview);
    KeySeq* seq = workSeq(*preview);
    context->previewWindow = preview->previewArea;
    context->previewTime = preview->currentIndex >= 0 ? seq->keys[preview->currentIndex].time : 0;

    if (preview->sourceArea != nullptr)
        setWindowSubclass(preview->sourceArea, pictureAreaProc, kSourceAreaId, reinterpret_cast<DWORD_PTR>(preview));
    if (preview->previewArea != nullptr)
        setWindowSubclass(preview->previewArea, pictureAreaProc, kPreviewAreaId, reinterpret_cast<DWORD_PTR>(preview));
    SendMessageA(preview->keyStrip, KEYSTRIP_SETSEQ, 0, reinterpret_cast<LPARAM>(seq));
    SendMessageA(preview->mover, MOVER_SETRANGE, 0, static_cast<LPARAM>(sequenceLastTime(seq)));
    showPreviewTime(*preview, nullptr);
    renderPreview(*preview);
    return passOn(*preview, WM_INITDIALOG, wParam, lParam);
}

void endDialog(PreviewDialog* preview) {
    stopPreviewTimer(*preview);
    if (preview->sourceArea != nullptr)
        removeWindowSubclass(preview->sourceArea, pictureAreaProc, kSourceAreaId);
    if (preview->previewArea != nullptr)
        removeWindowSubclass(preview->previewArea, pictureAreaProc, kPreviewAreaId);
    endPreviewJob(*preview);
    RemovePropA(preview->dialog, kStateProperty);
    if (innermostDialog == preview)
        innermostDialog = preview->outer;
    delete preview;
}

// ---- Keys ---------------------------------------------------------------

// Makes key `index` current and shows the preview at its time; with -1 no
// key is current and the preview goes to `time`. The filter's dialog
// procedure hears of it as from the key strip.
INT_PTR makeKeyCurrent(PreviewDialog& preview, int32_t index, uint32_t time) {
    PreviewContext& context = *preview.context;
    KeySeq* seq = workSeq(preview);
    const bool isKey = hasKeys(seq) && index >= 0 && index < seq->count;
    if (isKey) {
        context.currentKey = &seq->keys[index];
        context.previewTime = seq->keys[index].time;
    } else {
        const uint32_t last = sequenceLastTime(seq);
        context.previewTime = time > last ? last : time;
    }
    preview.currentIndex = isKey ? index : -1;
    showPreviewTime(preview, nullptr);
    renderPreview(preview);
    preview.selection = KeySelection{};
    preview.selection.pickedTime = context.previewTime;
    preview.selection.keyIndex = isKey ? index : -1;
    // With no key current the rows show, disabled, the options at that time.
    preview.selection.option = isKey ? seq->keys[index].option : context.previewJob.option;
    return passOn(preview, WM_COMMAND, MAKEWPARAM(IDC_KEY_STRIP, KEYSTRIP_PICKED),
                  reinterpret_cast<LPARAM>(&preview.selection));
}

INT_PTR keyStripPicked(PreviewDialog& preview, const KeySelection* pick) {
    if (pick == nullptr)
        return FALSE;
    if (!preview.keysLocked)
        return makeKeyCurrent(preview, pick->keyIndex, pick->pickedTime);
    const uint32_t last = sequenceLastTime(workSeq(preview));
    preview.context->previewTime = pick->pickedTime > last ? last : pick->pickedTime;
    showPreviewTime(preview, nullptr);
    renderPreview(preview);
    return FALSE;
}

// A key at the preview time with the options in force there, made current;
// nothing when a key is there already.
void addKey(PreviewDialog& preview) {
    KeySeq* seq = workSeq(preview);
    if (preview.keysLocked || seq == nullptr)
        return;
    const int32_t index = insertKeyAt(*seq, preview.context->keyProc, preview.context->previewTime);
    if (index < 0)
        return;
    InvalidateRect(preview.keyStrip, nullptr, FALSE);
    SendMessageA(preview.mover, MOVER_SETRANGE, 0, static_cast<LPARAM>(sequenceLastTime(seq)));
    makeKeyCurrent(preview, index, preview.context->previewTime);
}

// The key in force at the preview time: the last at or before it.
void selectKeyInForce(PreviewDialog& preview) {
    KeySeq* seq = workSeq(preview);
    if (preview.keysLocked || !hasKeys(seq))
        return;
    const int32_t index = keyInForce(seq->keys, seq->count, preview.context->previewTime).index;
    makeKeyCurrent(preview, index, seq->keys[index].time);
}

void setKeysLocked(PreviewDialog& preview, bool locked) {
    preview.keysLocked = locked;
    if (preview.addButton != nullptr)
        EnableWindow(preview.addButton, !locked);
    if (preview.keyButton != nullptr)
        EnableWindow(preview.keyButton, !locked);
}

bool isChecked(HWND button) {
    return SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

INT_PTR command(PreviewDialog& preview, WPARAM wParam, LPARAM lParam) {
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case IDC_KEY_STRIP:
        return keyStripPicked(preview, reinterpret_cast<const KeySelection*>(lParam));
    case IDC_HELP_BUTTON:
        return passOn(preview, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(preview.helpText));
    case IDOK:
    case IDCANCEL:
        if (preview.context->dialogProc == nullptr) {
            EndDialog(preview.dialog, id);
            return TRUE;
        }
        break;
    default:
        break;
    }
    if (code == BN_CLICKED) {
        HWND sender = reinterpret_cast<HWND>(lParam);
        switch (id) {
        case IDC_ADD_KEY:
            addKey(preview);
            break;
        case IDC_KEY_BUTTON:
            selectKeyInForce(preview);
            break;
        case IDC_LOCK:
            setKeysLocked(preview, isChecked(sender));
            break;
        case IDC_PLAY_SOURCE:
        case IDC_PLAY_PREVIEW: {
            const bool playing = isChecked(sender);
            HWND other = id == IDC_PLAY_SOURCE ? preview.playPreview : preview.playSource;
            if (other != nullptr)
                SendMessageA(other, BM_SETCHECK, playing ? BST_CHECKED : BST_UNCHECKED, 0);
            setPlaying(preview, playing);
            break;
        }
        default:
            break;
        }
    }
    return passOn(preview, WM_COMMAND, wParam, lParam);
}

// The mover sets the preview time; the filter re-renders for the scroll
// message, and where it does not, the preview is rendered here.
INT_PTR moverMoved(PreviewDialog& preview, WPARAM wParam, LPARAM lParam) {
    preview.context->previewTime = static_cast<uint32_t>(SendMessageA(preview.mover, MOVER_GETPOS, 0, 0));
    showPreviewTime(preview, preview.mover);
    const INT_PTR result = passOn(preview, WM_HSCROLL, wParam, lParam);
    if (result == FALSE)
        renderPreview(preview);
    return result;
}

void setTextIfChanged(HWND window, const char* text) {
    char shown[32] = {};
    if (window == nullptr)
        return;
    GetWindowTextA(window, shown, sizeof shown);
    if (std::strcmp(shown, text) != 0)
        SetWindowTextA(window, text);
}

} // namespace

PreviewDialog* openPreviewDialog() {
    return innermostDialog;
}

void renderPreview(PreviewDialog& preview) {
    PreviewContext& context = *preview.context;
    KeySeq* seq = workSeq(preview);
    if (hasKeys(seq) && context.keyProc != nullptr && context.previewJob.option != nullptr)
        optionAtTime(*seq, context.keyProc, context.previewTime, &context.previewJob.option);
    if (context.filterProc != nullptr && context.previewJob.rowTables != nullptr)
        context.filterProc(&context.previewJob);
    if (preview.previewArea != nullptr) {
        InvalidateRect(preview.previewArea, nullptr, FALSE);
        UpdateWindow(preview.previewArea);
    }
}

void showPreviewTime(PreviewDialog& preview, HWND movedBy) {
    const PreviewContext& context = *preview.context;
    const KeySeq* seq = workSeq(preview);
    char text[16];
    formatTimeCode(context.previewTime, text);
    setTextIfChanged(preview.previewTime, text);
    if (preview.currentIndex >= 0 && hasKeys(seq) && preview.currentIndex < seq->count)
        formatTimeCode(seq->keys[preview.currentIndex].time, text);
    else
        std::strcpy(text, "--:--:--:--");
    setTextIfChanged(preview.keyTime, text);
    SendMessageA(preview.keyStrip, KEYSTRIP_SETCURRENT, static_cast<WPARAM>(preview.currentIndex), 0);
    SendMessageA(preview.keyStrip, KEYSTRIP_SETTIME, context.previewTime, 0);
    if (movedBy != preview.mover)
        SendMessageA(preview.mover, MOVER_SETPOS, context.previewTime, 0);
}

VFT32_API HUE_ENTRY INT_PTR CALLBACK PreviewDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Both before the dialog's items are made: the first message
    // (WM_SETFONT) comes before them. A host that registered the classes
    // itself finds them there.
    registerControlClasses();
    loadCommonControls();
    if (message == WM_INITDIALOG)
        return startDialog(dialog, wParam, lParam);
    PreviewDialog* preview = stateOf(dialog);
    if (preview == nullptr)
        return FALSE; // before WM_INITDIALOG (WM_SETFONT) or after the end
    switch (message) {
    case WM_COMMAND:
        return command(*preview, wParam, lParam);
    case WM_HSCROLL:
        if (preview->mover != nullptr && reinterpret_cast<HWND>(lParam) == preview->mover)
            return moverMoved(*preview, wParam, lParam);
        break;
    case WM_TIMER:
        if (wParam == PREVIEW_TIMER_ID) {
            advancePreview(*preview);
            return TRUE;
        }
        break;
    case WM_DESTROY: {
        const INT_PTR result = passOn(*preview, message, wParam, lParam);
        endDialog(preview);
        return result;
    }
    default:
        break;
    }
    return passOn(*preview, message, wParam, lParam);
}
