#include "linux/huevideo/output/palette_frames.h"

#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/job/job_failure.h"

PaletteFrames::PaletteFrames(int width, int height, AVPixelFormat packed, AVRational timeBase,
                             const std::string& subject)
    : width_(width), height_(height), packed_(packed), subject_(subject) {
    graph_ = avfilter_graph_alloc();
    if (graph_ == nullptr)
        throw std::bad_alloc();
    // One thread: the job's other threads keep the cores busy.
    graph_->nb_threads = 1;
    const bool alpha = packed == AV_PIX_FMT_BGRA;
    const std::string source = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                               ":pix_fmt=" + av_get_pix_fmt_name(packed) +
                               ":time_base=" + std::to_string(timeBase.num) + "/" + std::to_string(timeBase.den) +
                               ":pixel_aspect=1/1";
    checkAv(
        avfilter_graph_create_filter(&source_, avfilter_get_by_name("buffer"), "in", source.c_str(), nullptr, graph_),
        Stage::Encode, subject, "the palette's filters cannot be made");
    checkAv(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph_),
            Stage::Encode, subject, "the palette's filters cannot be made");
    // Each frame's palette from its own colours (new=1 takes each one).
    // Dithering spreads only the error of colours the palette lacks, so a
    // frame of 256 colours or fewer stays exact.
    const std::string chain = std::string("split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=") +
                              (alpha ? "1" : "0") + "[p];[b][p]paletteuse=new=1:dither=sierra2_4a" +
                              (alpha ? ":alpha_threshold=128" : "");
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (outputs == nullptr || inputs == nullptr) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        throw std::bad_alloc();
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    const int parsed = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    checkAv(parsed, Stage::Encode, subject, "the palette's filters cannot be made");
    checkAv(avfilter_graph_config(graph_, nullptr), Stage::Encode, subject, "the palette's filters cannot be made");
}

PaletteFrames::~PaletteFrames() {
    avfilter_graph_free(&graph_);
}

void PaletteFrames::send(const uint8_t* packed, int64_t pts) {
    if (packed == nullptr) {
        checkAv(av_buffersrc_add_frame(source_, nullptr), Stage::Encode, subject_, "the palette cannot be made");
        return;
    }
    FrameHandle frame = newFrame();
    frame->format = packed_;
    frame->width = width_;
    frame->height = height_;
    frame->pts = pts;
    checkAv(av_frame_get_buffer(frame.get(), 0), Stage::Encode, subject_, "no memory for a frame");
    const int rowBytes = width_ * (packed_ == AV_PIX_FMT_BGRA ? 4 : 3);
    av_image_copy_plane(frame->data[0], frame->linesize[0], packed, rowBytes, rowBytes, height_);
    checkAv(av_buffersrc_add_frame_flags(source_, frame.get(), AV_BUFFERSRC_FLAG_KEEP_REF), Stage::Encode, subject_,
            "the palette cannot be made");
}

bool PaletteFrames::receive(AVFrame& out) {
    const int got = av_buffersink_get_frame(sink_, &out);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
        return false;
    checkAv(got, Stage::Encode, subject_, "the palette cannot be applied");
    return true;
}
