// Frames for a palette codec (GIF): each frame's own palette made from its
// colours by libavfilter's palettegen and applied by paletteuse, so that a
// frame of at most 256 colours keeps them exactly and one of more comes
// near (a fixed palette, dithered, would be far from either).
#pragma once
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
}

#include "linux/huevideo/job/av_handles.h"

class PaletteFrames {
public:
    // Packed `packed` frames (bgr24, or bgra whose alpha becomes the
    // palette's transparent entry) of `width` x `height`, times in
    // `timeBase`; a failure at "encode" naming `subject`.
    PaletteFrames(int width, int height, AVPixelFormat packed, AVRational timeBase, const std::string& subject);
    ~PaletteFrames();
    PaletteFrames(const PaletteFrames&) = delete;
    PaletteFrames& operator=(const PaletteFrames&) = delete;

    // One packed frame at `pts` (nullptr: the end).
    void send(const uint8_t* packed, int64_t pts);
    // The next pal8 frame into `out`; false when none is ready.
    bool receive(AVFrame& out);

private:
    int width_, height_;
    AVPixelFormat packed_;
    std::string subject_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};
