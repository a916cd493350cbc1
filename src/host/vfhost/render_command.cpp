// vfhost render: pictures, each at its own time, through one rendering run of
// the filter; or a raw stream of bgr24 or bgra frames, at times of their own
// or frame k at time k, through one run per worker thread.
#include <algorithm>
#include <memory>
#include <set>

#include "host/vfhost/clip_keys.h"
#include "host/vfhost/command_args.h"
#include "host/vfhost/commands.h"
#include "host/vfhost/frame_pipeline.h"
#include "host/vfhost/frame_ring.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/host_key_seq.h"
#include "host/vfhost/image_io.h"
#include "host/vfhost/mapped_file.h"
#include "host/vfhost/output_file.h"
#include "host/vfhost/progress_line.h"
#include "host/vfhost/raw_stream.h"
#include "host/vfhost/render_run.h"

namespace {

struct PictureJob {
    uint32_t time;
    std::string input, output;
};

struct RenderPlan {
    std::string modulePath;
    ClipKeys clip;
    std::vector<PictureJob> pictures;
    bool raw = false;
    RawFormat rawFormat;
    std::string rawInput, rawOutput;
    std::string ring; // --ring: the frames are there, and the streams carry their slots
    unsigned threads = defaultWorkerCount();
};

// Beyond any processor count the host will meet.
constexpr uint32_t kMaxThreads = 256;

RenderPlan readPlan(int argc, char** argv) {
    CommandArgs args(argc, argv);
    RenderPlan plan;
    std::string rawOnly; // an option given that only a raw stream takes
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
            args.takeSize("--raw", plan.rawFormat.width, plan.rawFormat.height);
            plan.rawInput = args.take("the raw input after --raw WIDTHxHEIGHT (a file, or - for standard input)");
            plan.rawOutput =
                args.take("the raw output after --raw WIDTHxHEIGHT INPUT (a file, or - for standard output)");
        } else if (args.takeOption("--bits")) {
            const std::string bits = args.take("24 or 32 after --bits");
            if (bits != "24" && bits != "32")
                args.usageError("--bits " + quotedPiece(bits) + ": expected 24 (bgr24) or 32 (bgra)");
            plan.rawFormat.bitsPerPixel = bits == "24" ? 24 : 32;
            rawOnly = "--bits";
        } else if (args.takeOption("--ring")) {
            plan.ring = args.take("the ring file after --ring");
            rawOnly = "--ring";
        } else if (args.takeOption("--timed")) {
            plan.rawFormat.timed = true;
            rawOnly = "--timed";
        } else if (args.takeOption("--threads")) {
            plan.threads = args.takeCount("--threads", 1);
            if (plan.threads > kMaxThreads)
                args.usageError("--threads " + std::to_string(plan.threads) + ": at most " +
                                std::to_string(kMaxThreads));
        } else {
            args.unexpected();
        }
    }
    if (!rawOnly.empty() && !plan.raw)
        args.usageError(rawOnly + " is for --raw streams");
    if (!plan.ring.empty() && (plan.rawInput != "-" || plan.rawOutput != "-"))
        args.usageError("--ring takes its messages on standard input and output: give - - after --raw WIDTHxHEIGHT");
    if (plan.raw == !plan.pictures.empty())
        args.usageError("give either --picture TIME INPUT OUTPUT (any number) or --raw WIDTHxHEIGHT INPUT OUTPUT");
    return plan;
}

void renderPictures(const RenderPlan& plan, const LoadedModule& module, const HostKeySeq& seq) {
    std::set<std::string> outputs;
    for (const PictureJob& job : plan.pictures) {
        pictureFormatForPath(job.output);
        if (!outputs.insert(job.output).second)
            fail(job.output + ": given as the output of two pictures");
        for (const PictureJob& other : plan.pictures)
            refuseToReplaceInput(job.output, other.input);
    }
    std::vector<DibFrame> sources;
    int32_t widest = 0, tallest = 0;
    for (const PictureJob& job : plan.pictures) {
        sources.push_back(loadPicture(job.input));
        widest = std::max(widest, sources.back().width());
        tallest = std::max(tallest, sources.back().height());
    }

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
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        written.push_back(std::make_unique<OutputFile>(plan.pictures[i].output));
        written.back()->write(files[i].data(), files[i].size());
    }
    for (auto& file : written)
        file->commit();
}

// Frames of a file on a disk, each mapped where it lies.
class MappedFrames : public FrameSource {
public:
    MappedFrames(const std::string& path, const RawFormat& format) : input_(path), name_(path), format_(format) {
        const uint64_t record = format.recordBytes();
        count_ = input_.size() / record;
        refuseCutRecord(name_, format, count_, static_cast<size_t>(input_.size() % record));
    }
    uint64_t count() const { return count_; }
    bool next(FrameSlot& slot) override {
        if (slot.index >= count_)
            return false;
        slot.inView = input_.view(slot.index * format_.recordBytes(), format_.recordBytes());
        const uint8_t* record = slot.inView.data();
        slot.time = format_.timed ? frameTimeAt(record) : untimedFrameTime(name_, slot.index);
        slot.in = record + (format_.timed ? kFrameTimeBytes : 0);
        return true;
    }
    // Frame k of an untimed stream is at time k.
    static uint32_t untimedFrameTime(const std::string& name, uint64_t index) {
        if (index > UINT32_MAX)
            fail(name + ": more frames than the host's times can count");
        return static_cast<uint32_t>(index);
    }

private:
    MappedInput input_;
    std::string name_;
    RawFormat format_;
    uint64_t count_ = 0;
};

// Frames read from a pipe or standard input into the slots' buffers.
class StreamedFrames : public FrameSource {
public:
    StreamedFrames(const std::string& path, const RawFormat& format) : input_(path, format), format_(format) {}
    bool next(FrameSlot& slot) override {
        slot.buffer.resize(format_.frameBytes());
        uint32_t time = 0;
        if (!input_.readFrame(slot.buffer.data(), &time))
            return false;
        slot.time = format_.timed ? time : MappedFrames::untimedFrameTime(input_.name(), slot.index);
        slot.in = slot.buffer.data();
        return true;
    }

private:
    RawInput input_;
    RawFormat format_;
};

// Frames written, in order, to standard output or to a file that appears
// when complete. A frame read into the slot's buffer is filtered in place.
class StreamSink : public FrameSink {
public:
    StreamSink(const std::string& path, size_t frameBytes) : output_(path), frameBytes_(frameBytes) {}
    void prepare(FrameSlot& slot) override {
        if (slot.in != slot.buffer.data()) {
            slot.buffer.resize(frameBytes_);
        }
        slot.out = slot.buffer.data();
    }
    void put(FrameSlot& slot) override { output_.write(slot.out, frameBytes_); }
    void commit() { output_.commit(); }

private:
    RawOutput output_;
    size_t frameBytes_;
};

// One worker's rendering run, and for rows that are not a DIB's its own
// bottom-up frames to filter through.
struct RawWorker {
    RawWorker(const LoadedModule& module, const HostKeySeq& seq, const RawFormat& format, bool inPlace,
              const std::string& what)
        : run(module, seq.get(), format.width, format.height, format.bitsPerPixel) {
        if (!inPlace) {
            source = newDibFrame(format.width, format.height, what);
            result = newDibFrame(format.width, format.height, what);
        }
    }
    RenderRun run;
    DibFrame source, result;
};

// Every frame through one rendering run per worker, `threads` frames at a
// time. Rows of 4-byte multiples are filtered straight from the input's
// bytes into the output's; other widths go through padded bottom-up frames.
void renderRawStream(const RenderPlan& plan, const LoadedModule& module, const HostKeySeq& seq) {
    const RawFormat& format = plan.rawFormat;
    checkDibSize(format.width, format.height, plan.rawInput);
    const size_t frameBytes = format.frameBytes();
    const bool inPlace = packedRowsAreDib(format.width, format.bitsPerPixel);
    const BITMAPINFOHEADER topDown = topDownDibHeader(format.width, format.height, format.bitsPerPixel);
    const bool mapped = isMappableFile(plan.rawInput);

    refuseToReplaceInput(plan.rawOutput, plan.rawInput);
    std::unique_ptr<FrameSource> source;
    std::unique_ptr<SharedRing> ring;
    std::unique_ptr<RingSink> ringSink;
    std::unique_ptr<StreamSink> streamSink;
    std::string inputName = plan.rawInput == "-" ? "standard input" : plan.rawInput;
    if (!plan.ring.empty()) {
        ring = std::make_unique<SharedRing>(plan.ring, frameBytes);
        source = std::make_unique<RingFrames>(*ring, format);
        ringSink = std::make_unique<RingSink>();
    } else if (mapped) {
        auto frames = std::make_unique<MappedFrames>(plan.rawInput, format);
        if (frames->count() == 0)
            fail(plan.rawInput + ": the raw stream holds no frames");
        checkRoomFor(plan.rawOutput, frames->count() * frameBytes);
        source = std::move(frames);
    } else {
        source = std::make_unique<StreamedFrames>(plan.rawInput, format);
    }
    if (!ringSink)
        streamSink = std::make_unique<StreamSink>(plan.rawOutput, frameBytes);
    FrameSink& sink = ringSink ? static_cast<FrameSink&>(*ringSink) : *streamSink;

    // Mapped frames take addresses for their input and a buffer for their
    // output; streamed ones a buffer. A ring's frames are the caller's: they
    // take no memory of ours, and the caller gives no more at once than its
    // ring holds.
    const PipelineShape shape = ring ? pipelineShapeFor(std::min<unsigned>(plan.threads, ring->slots()), 0, true)
                                     : pipelineShapeFor(plan.threads, 2 * uint64_t(frameBytes), !mapped);
    std::vector<std::unique_ptr<RawWorker>> workers;
    for (unsigned w = 0; w < shape.workers; ++w)
        workers.push_back(std::make_unique<RawWorker>(module, seq, format, inPlace, plan.rawInput));

    const uint32_t clipFrames = clipFramesOf(plan.clip);
    const FrameFilter filter = [&](FrameSlot& slot, unsigned w) {
        RawWorker& worker = *workers[w];
        const uint32_t span = spanAtTime(*seq.get(), slot.time, clipFrames);
        const std::string what = inputName + ": frame " + std::to_string(slot.index);
        if (inPlace) {
            // The filter only reads its source; a mapped input is mapped for reading.
            worker.run.frame(slot.time, span, topDown, const_cast<uint8_t*>(slot.in), slot.out, what);
        } else {
            fillDibFromTopDown(worker.source, slot.in, false);
            worker.run.frame(slot.time, span, worker.source, worker.result, what);
            copyDibToTopDown(worker.result, slot.out, false);
        }
    };
    ProgressLine progress(plan.clip.frames);
    const uint64_t frames =
        runFramePipeline(*source, sink, filter, shape, [&](uint64_t done) { progress.update(done); });
    if (frames == 0)
        fail(inputName + ": the raw stream holds no frames");
    for (auto& worker : workers)
        worker->run.end();
    progress.finish();
    source.reset();
    if (streamSink)
        streamSink->commit();
}

} // namespace

int runRender(int argc, char** argv) {
    const RenderPlan plan = readPlan(argc, argv);
    const LoadedModule& module = loadFilterModule(plan.modulePath);
    const HostKeySeq seq(module, plan.clip.haveKeys ? &plan.clip.keys : nullptr, clipFramesOf(plan.clip));
    if (plan.raw)
        renderRawStream(plan, module, seq);
    else
        renderPictures(plan, module, seq);
    return 0;
}
