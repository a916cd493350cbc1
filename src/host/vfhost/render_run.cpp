#include "host/vfhost/render_run.h"

#include "host/vfhost/host_failure.h"

namespace {

std::string withModuleMessages(const std::string& text) {
    const std::string messages = takeModuleMessages();
    return messages.empty() ? text : text + ": " + messages;
}

} // namespace

RenderRun::RenderRun(const LoadedModule& module, KeySeq* seq, int32_t width, int32_t tallest, int32_t bitsPerPixel)
    : module_(module), seq_(seq) {
    runFormat_.biSize = sizeof runFormat_;
    runFormat_.biWidth = width;
    runFormat_.biHeight = tallest;
    runFormat_.biPlanes = 1;
    runFormat_.biBitCount = static_cast<WORD>(bitsPerPixel);
    runFormat_.biCompression = BI_RGB;
    takeModuleMessages();
    ActionRequest begin = request(ACTION_BEGIN);
    if (module_.vfAction(0, &begin) != 1 || begin.instanceData == nullptr) {
        ended_ = true;
        fail(withModuleMessages(module_.path + ": the filter did not begin the run"));
    }
    instanceData_ = begin.instanceData;
}

RenderRun::~RenderRun() {
    if (!ended_) {
        ActionRequest end = request(ACTION_END);
        module_.vfAction(0, &end);
    }
}

ActionRequest RenderRun::request(int32_t action) const {
    ActionRequest r = {};
    r.action = action;
    r.keySeq = seq_;
    r.messageProc = keepModuleMessage;
    r.format = &runFormat_;
    r.instanceData = instanceData_;
    return r;
}

void RenderRun::frame(uint32_t time, uint32_t span, DibFrame& src, DibFrame& dst, const std::string& what) {
    frame(time, span, src.header, src.bits.data(), dst.bits.data(), what);
}

void RenderRun::frame(uint32_t time, uint32_t span, const BITMAPINFOHEADER& format, uint8_t* src, uint8_t* dst,
                      const std::string& what) {
    ActionRequest r = request(ACTION_FRAME);
    r.span = span;
    r.frameTime = time;
    r.format = &format;
    r.srcBits = src;
    r.dstBits = dst;
    const int64_t rows = format.biHeight < 0 ? -static_cast<int64_t>(format.biHeight) : format.biHeight;
    if (module_.vfAction(0, &r) != 1)
        fail(withModuleMessages(what + ": the filter refused the frame at time " + std::to_string(time) + " (" +
                                std::to_string(format.biWidth) + "x" + std::to_string(rows) + ", " +
                                std::to_string(format.biBitCount) + "-bit)"));
}

void RenderRun::end() {
    if (ended_)
        return;
    ended_ = true;
    ActionRequest r = request(ACTION_END);
    if (module_.vfAction(0, &r) != 1)
        fail(withModuleMessages(module_.path + ": the filter did not end the run"));
}
