// vfhost render: pictures, each at its own time, or a raw bgr24 stream, through
// one rendering run of the filter.
#include <algorithm>
#include <memory>
#include <set>

#include "hostapp/clip_keys.h"
#include "hostapp/command_args.h"
#include "hostapp/commands.h"
#include "hostapp/host_failure.h"
#include "hostapp/host_key_seq.h"
#include "hostapp/image_io.h"
#include "hostapp/output_file.h"
#include "hostapp/progress_line.h"
#include "hostapp/raw_stream.h"
#include "hostapp/render_run.h"

namespace {

// One --picture option: the time to render at and its two paths.
struct PictureJob {
    uint32_t time;
    std::string input, output;
};

// After readPlan() exactly one of the two modes is filled in: `raw` is set, or `pictures` has
// entries.
struct RenderPlan {
    std::string modulePath;
    ClipKeys clip;
    std::vector<PictureJob> pictures;
    bool raw = false;
    int32_t rawWidth = 0, rawHeight = 0;
    std::string rawInput, rawOutput;
};

RenderPlan readPlan(int argc, char** argv) {
    CommandArgs args(argc, argv);
    RenderPlan plan;
    plan.modulePath = args.take("the filter module");
    while (!args.done()) {
        if (takeClipKeysOption(args, plan.clip))
            continue; // --keys or --frames
        if (args.takeOption("--picture")) {
            PictureJob job;
            job.time = args.takeTime("--picture");
            job.input = args.take("the input picture after --picture TIME");
            job.output = args.take("the output picture after --picture TIME INPUT");
            plan.pictures.push_back(job);
        } else if (args.takeOption("--raw")) {
            if (plan.raw)
                args.usageError("--raw given twice");
            plan.raw = true;
            args.takeSize("--raw", plan.rawWidth, plan.rawHeight);
            plan.rawInput = args.take("the raw input after --raw WIDTHxHEIGHT (a file, or - for standard input)");
            plan.rawOutput =
                args.take("the raw output after --raw WIDTHxHEIGHT INPUT (a file, or - for standard output)");
        } else {
            args.unexpected();
        }
    }
    // The two sides are equal when both modes were given or neither was, and both cases are
    // refused.
    if (plan.raw == !plan.pictures.empty())
        args.usageError("give either --picture TIME INPUT OUTPUT (any number) or --raw WIDTHxHEIGHT INPUT OUTPUT");
    return plan;
}

// Works in stages: check the output names, load every source, render and encode all of them in one
// run, then write. A failure in an earlier stage therefore leaves no output begun.
void renderPictures(const RenderPlan& plan, const LoadedModule& module, const HostKeySeq& seq) {
    std::set<std::string> outputs;
    for (const PictureJob& job : plan.pictures) {
        pictureFormatForPath(job.output);
        if (!outputs.insert(job.output).second)
            fail(job.output + ": given as the output of two pictures");
    }
    std::vector<DibFrame> sources;
    // The two maxima are taken separately: pictures of 100x50 and 40x80 give a run of 100x80,
    // which is neither picture's size.
    int32_t widest = 0, tallest = 0;
    for (const PictureJob& job : plan.pictures) {
        sources.push_back(loadPicture(job.input));
        widest = std::max(widest, sources.back().width());
        tallest = std::max(tallest, sources.back().height());
    }

    // Encoded results in the order of the jobs, so one index serves the jobs, the sources and
    // these.
    std::vector<std::vector<uint8_t>> files;
    {
        RenderRun run(module, seq.get(), widest, tallest);
        const uint32_t clipFrames = clipFramesOf(plan.clip);
        for (size_t i = 0; i < plan.pictures.size(); ++i) {
            const PictureJob& job = plan.pictures[i];
            DibFrame result = newDibFrame(sources[i].width(), sources[i].height(), job.input);
            run.frame(job.time, spanAtTime(*seq.get(), job.time, clipFrames), sources[i], result, job.input);
            files.push_back(encodePicture(result, pictureFormatForPath(job.output)));
        }
        run.end();
    }

    // Every picture is rendered before any is written.
    std::vector<std::unique_ptr<OutputFile>> written;
    // All the files are written before the first is committed, so a failed write leaves none of
    // them in place.
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        written.push_back(std::make_unique<OutputFile>(plan.pictures[i].output));
        written.back()->write(files[i].data(), files[i].size());
    }
    for (auto& file : written)
        file->commit();
}

// Rows of 4-byte multiples: each frame is filtered in place in the buffer it
// was read into and written out from there. Other widths go through padded
// bottom-up frames.
void renderRawStream(const RenderPlan& plan, const LoadedModule& module, const HostKeySeq& seq) {
    // The size is checked before buffers are sized from it.
    checkDibSize(plan.rawWidth, plan.rawHeight, plan.rawInput);
    const size_t frameBytes = rawFrameBytes(plan.rawWidth, plan.rawHeight);
    // A row of 4 pixels is 12 bytes and needs no padding; one of 5 pixels is 15 bytes and would
    // need one more.
    const bool inPlace = packedRowsAreDib(plan.rawWidth);
    DibFrame source, result;
    if (!inPlace) {
        source = newDibFrame(plan.rawWidth, plan.rawHeight, plan.rawInput);
        result = newDibFrame(plan.rawWidth, plan.rawHeight, plan.rawInput);
    }
    const BITMAPINFOHEADER topDown = topDownDibHeader(plan.rawWidth, plan.rawHeight);
    // Holds the input frame and later the output frame, whichever way the frame is filtered.
    std::vector<uint8_t> packed(frameBytes);

    RawInput input(plan.rawInput, frameBytes);
    RawOutput output(plan.rawOutput);
    // The first frame is read before the run starts, so an empty stream fails here and the loop
    // below can test at its end.
    if (!input.readFrame(packed.data()))
        fail(input.name() + ": the raw stream holds no frames");

    const uint32_t clipFrames = clipFramesOf(plan.clip);
    // A total of zero keeps the progress line hidden.
    ProgressLine progress(plan.clip.frames);
    RenderRun run(module, seq.get(), plan.rawWidth, plan.rawHeight);
    do {
        // The count already includes the frame in the buffer, so the first frame gets time 0.
        const uint64_t index = input.framesRead() - 1;
        // Checked while the index still has 64 bits; narrowed first, it would wrap back to time 0.
        if (index > UINT32_MAX)
            fail(input.name() + ": more frames than the host's times can count");
        const uint32_t time = static_cast<uint32_t>(index);
        const uint32_t span = spanAtTime(*seq.get(), time, clipFrames);
        const std::string what = input.name() + ": frame " + std::to_string(time);
        if (inPlace) {
            // Source and destination are the same buffer, so the result replaces the input.
            run.frame(time, span, topDown, packed.data(), packed.data(), what);
        } else {
            // The packed rows go into the padded source, the filter fills the result, and that is
            // packed again over the input, ready for the shared write below.
            fillDibFromTopDown(source, packed.data(), false);
            run.frame(time, span, source, result, what);
            copyDibToTopDown(result, packed.data(), false);
        }
        output.write(packed.data(), packed.size());
        progress.update(index + 1);
    } while (input.readFrame(packed.data()));
    // The run ends before the output is committed, so a failure in ending it leaves an output file
    // out of place. The progress line is closed in between, so that later messages start on a line
    // of their own.
    run.end();
    progress.finish();
    input.close();
    output.commit();
}

} // namespace

int runRender(int argc, char** argv) {
    const RenderPlan plan = readPlan(argc, argv);
    const LoadedModule& module = loadFilterModule(plan.modulePath);
    // A null pointer stands for no keys given; the clip's length is passed in both cases.
    const HostKeySeq seq(module, plan.clip.haveKeys ? &plan.clip.keys : nullptr, clipFramesOf(plan.clip));
    if (plan.raw)
        renderRawStream(plan, module, seq);
    else
        renderPictures(plan, module, seq);
    return 0;
}
