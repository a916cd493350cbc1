// One rendering run as the host drives it: one begin, one frame action per
// picture or frame, one end.
#pragma once
#include <cstdint>

#include "core/abi/option.h"
#include "host/vfhost/dib_frame.h"
#include "host/vfhost/filter_module.h"

class RenderRun {
public:
    // Begins the run for frames no taller than `tallest` rows, of 24 or 32
    // bits a pixel. Fails when the filter does not begin it.
    RenderRun(const LoadedModule& module, KeySeq* seq, int32_t width, int32_t tallest, int32_t bitsPerPixel = 24);
    // Ends the run if end() was not called.
    ~RenderRun();
    RenderRun(const RenderRun&) = delete;
    RenderRun& operator=(const RenderRun&) = delete;

    // Filters `src` into `dst` (of the same size) with the options the
    // sequence gives at `time`. Fails, naming `what`, when the filter does
    // not give 1 (a refused format, a reported failure).
    void frame(uint32_t time, uint32_t span, DibFrame& src, DibFrame& dst, const std::string& what);
    // The same for bits laid out as `format` says; `dst` may be `src`.
    void frame(uint32_t time, uint32_t span, const BITMAPINFOHEADER& format, uint8_t* src, uint8_t* dst,
               const std::string& what);

    // Ends the run. Fails when the filter does not end it.
    void end();

private:
    ActionRequest request(int32_t action) const;

    const LoadedModule& module_;
    KeySeq* seq_;
    BITMAPINFOHEADER runFormat_ = {};
    void* instanceData_ = nullptr;
    bool ended_ = false;
};
