#include "linux/huevideo/frames/video_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "linux/huevideo/frames/flight_plan.h"
#include "linux/huevideo/frames/frame_pool.h"
#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/frames/stage_queue.h"
#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/input/frame_clock.h"
#include "linux/huevideo/job/av_handles.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/output/palette_frames.h"

namespace {
// What a frame in the filter carries beside its pixels.
struct FrameTiming {
    int64_t pts;
    int64_t duration;
};

// Frames sent to the filter whose results have not come back, in order.
class TimingQueue {
public:
    void push(FrameTiming t) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(t);
    }
    bool pop(FrameTiming& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty())
            return false;
        t = queue_.front();
        queue_.pop_front();
        return true;
    }
    bool empty() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.empty();
    }

private:
    std::mutex mutex_;
    std::deque<FrameTiming> queue_;
};

// A decoded frame on its way to the filter, at its index on the clip.
struct DecodedFrame {
    FrameHandle frame;
    FrameTiming timing;
    uint32_t time = 0;
    uint64_t place = 0; // in the stream, from 0
};

// Packed pixels on their way to or from the host program: a buffer of the
// frame's own, or a slot of the ring.
struct PackedFrame {
    std::vector<uint8_t> pixels;
    uint8_t* data = nullptr;
    uint32_t slot = 0; // in the ring
    FrameTiming timing = {0, 0};
    uint32_t time = 0;
    uint64_t place = 0; // in the stream, from 0
};
using PackedHandle = std::unique_ptr<PackedFrame>;

// A filtered frame on its way to the encoder: in the encoder's format, or
// (for a palette codec) still packed, since its palette is made there.
struct ResultFrame {
    FrameHandle frame;
    std::vector<uint8_t> packed;
    FrameTiming timing;
};

// A fixed number of packed frames in circulation, so that what is in
// flight is bounded: a stage takes one, and the next stage gives it back.
class PackedPool {
public:
    // `count` buffers of `bytes`, or (with `ring`) the ring's slots.
    PackedPool(size_t count, size_t bytes, const FrameRing* ring) : free_(ring != nullptr ? ring->slots() : count) {
        const size_t frames = ring != nullptr ? ring->slots() : count;
        for (size_t i = 0; i < frames; ++i) {
            PackedHandle frame = std::make_unique<PackedFrame>();
            if (ring != nullptr) {
                frame->slot = uint32_t(i);
                frame->data = ring->slot(uint32_t(i));
            } else {
                frame->pixels.resize(bytes);
                frame->data = frame->pixels.data();
            }
            free_.push(frame);
        }
    }
    bool take(PackedHandle& frame) { return free_.pop(frame); }
    void give(PackedHandle& frame) { free_.push(frame); }
    void stop() { free_.stop(); }

private:
    StageQueue<PackedHandle> free_;
};
} // namespace

class VideoPipeline::Stages {
public:
    // `milliseconds`: each frame goes to the filter at its time from the
    // first frame, else at its index. With `ring`, the frames lie in its
    // slots and only their numbers cross the pipes; one pool of slots then
    // serves both sides.
    // `packed`: bgr24, or bgra where the output keeps alpha; `facts` as the
    // first frames showed them. `watchAlpha`: whether any pixel is less than
    // opaque is still to be found, from the frames as they go.
    Stages(FilterProcess& filter, FrameRing* ring, AVCodecContext& encoder, AVPixelFormat packed,
           const PictureFacts& facts, MediaOutput& output, int stream, const AVStream& input,
           const std::string& subject, bool milliseconds, bool watchAlpha, ProgressBar& progress,
           ConversionChoices choices)
        : filter_(filter), ring_(ring), encoder_(encoder), packedFormat_(packed), facts_(facts), output_(output),
          stream_(stream), input_(input), subject_(subject), milliseconds_(milliseconds), watchAlpha_(watchAlpha),
          clock_(input.time_base), progress_(progress), plan_(planFor(filter, ring, encoder, input)),
          toPack_(plan_.queued), toSend_(plan_.queued), toUnpack_(plan_.queued), toEncode_(plan_.queued),
          packers_(converters(plan_.packers, choices)), unpackers_(converters(plan_.unpackers, choices)),
          // A worker waiting for its turn holds a frame: without one of those
          // each, the pool could run dry while the frame whose turn it is
          // still waits for one.
          sendFrames_(plan_.pooled + packers_.size(), filter.frameBytes(), ring),
          receiveFrames_(ring != nullptr ? 0 : plan_.pooled + unpackers_.size(), filter.frameBytes(), nullptr),
          inHost_(ring != nullptr ? ring->slots() : 0), packersLeft_(packers_.size()),
          unpackersLeft_(unpackers_.size()) {
        outputFrames_ = std::make_unique<FramePool>(encoder.pix_fmt, encoder.width, encoder.height);
        failures_.pack.resize(packers_.size());
        failures_.unpack.resize(unpackers_.size());
    }

    ~Stages() {
        stopAll();
        joinAll();
    }

    void start() {
        packing_.resize(packers_.size());
        for (size_t k = 0; k < packers_.size(); ++k)
            startStage(packing_[k], "pack", failures_.pack[k], [this, k] { pack(packers_[k]); });
        startStage(sending_, "send", failures_.send, [this] { send(); });
        startStage(receiving_, "receive", failures_.receive, [this] { receive(); });
        unpacking_.resize(unpackers_.size());
        for (size_t k = 0; k < unpackers_.size(); ++k)
            startStage(unpacking_[k], "unpack", failures_.unpack[k], [this, k] { unpack(unpackers_[k]); });
        startStage(encoding_, "encode", failures_.encode, [this] { encode(); });
    }

    // On the decoding thread, frame after frame. False once the pipeline
    // has stopped (a stage failed).
    bool take(AVFrame& frame) {
        throwIfInterrupted();
        if (frame.width != input_.codecpar->width || frame.height != input_.codecpar->height)
            failAt(Stage::Decode, subject_,
                   "frame " + std::to_string(taken_) + " is " + std::to_string(frame.width) + "x" +
                       std::to_string(frame.height) + ", the stream " + std::to_string(input_.codecpar->width) + "x" +
                       std::to_string(input_.codecpar->height) + " (a change of size is not supported)");
        if (taken_ > UINT32_MAX)
            failAt(Stage::Decode, subject_, "more frames than the filter's times can count");
        const int64_t pts = clock_.place(frame.best_effort_timestamp, frame.pkt_duration);
        uint32_t time = uint32_t(taken_), milliseconds = UINT32_MAX;
        const bool counted = clock_.milliseconds(milliseconds);
        if (milliseconds_ && !counted)
            failAt(Stage::Decode, subject_,
                   "the clip lasts longer than keys by time can reach (49 days): frame " + std::to_string(taken_));
        if (milliseconds_)
            time = milliseconds;
        lastMilliseconds_ = counted ? milliseconds : UINT32_MAX;
        DecodedFrame decoded;
        decoded.frame = newFrame();
        av_frame_move_ref(decoded.frame.get(), &frame);
        decoded.timing = FrameTiming{pts, decoded.frame->pkt_duration};
        decoded.time = time;
        decoded.place = taken_;
        ++taken_;
        return toPack_.push(decoded);
    }

    // The decoder's last frame was taken, or decoding failed (`failure`):
    // waits for every stage, then throws the first fault.
    void finish(std::exception_ptr failure) {
        if (failure) {
            failures_.decode = failure;
            stopAll();
        } else {
            toPack_.close();
        }
        if (interrupted())
            stopAll();
        joinAll();
        throwIfInterrupted();
        // The first fault is the one to tell: one on the output side makes the
        // input side's pipe break, and a stop by signal is told as one.
        for (const std::exception_ptr& f : {failures_.receive, firstOf(failures_.unpack), failures_.encode})
            if (f && !interrupted())
                std::rethrow_exception(f);
        for (const std::exception_ptr& f : {failures_.decode, firstOf(failures_.pack), failures_.send,
                                            failures_.receive, firstOf(failures_.unpack), failures_.encode})
            if (f)
                std::rethrow_exception(f);
    }

    uint64_t taken() const { return taken_; }
    uint64_t sent() const { return sent_; }
    uint64_t encoded() const { return encoded_; }
    // The last frame's time from the first's (UINT32_MAX past 49 days).
    uint32_t lastMilliseconds() const { return lastMilliseconds_; }
    const FrameClock& clock() const { return clock_; }
    // With `watchAlpha`: whether a frame had a pixel less than opaque.
    bool alphaSeen() const { return alphaSeen_; }

private:
    // The workers and queues, as many as the frames' bytes allow (see
    // flight_plan.h).
    static FlightPlan planFor(const FilterProcess& filter, const FrameRing* ring, const AVCodecContext& encoder,
                              const AVStream& input) {
        FrameSizes sizes;
        const auto bytesOf = [](int format, int width, int height) {
            const int bytes = av_image_get_buffer_size(AVPixelFormat(format), width, height, 1);
            return bytes > 0 ? uint64_t(bytes) : uint64_t(width) * uint64_t(height) * 4;
        };
        sizes.decoded = bytesOf(input.codecpar->format, input.codecpar->width, input.codecpar->height);
        sizes.packed = filter.frameBytes();
        sizes.result = encoder.pix_fmt == AV_PIX_FMT_PAL8 ? filter.frameBytes()
                                                          : bytesOf(encoder.pix_fmt, encoder.width, encoder.height);
        return planFlight(sizes, packingWorkers(ring, encoder.width, encoder.height),
                          size_t(conversionWorkers(ConversionWay::FromPacked, encoder.width, encoder.height)),
                          ring != nullptr, flightBudget());
    }

    // With a ring, fewer than its slots: a worker waiting for its turn holds
    // one, and the worker whose turn it is must find one.
    static size_t packingWorkers(const FrameRing* ring, int width, int height) {
        const size_t wanted = size_t(conversionWorkers(ConversionWay::ToPacked, width, height));
        return ring != nullptr ? std::max<size_t>(1, std::min<size_t>(wanted, ring->slots() - 1)) : wanted;
    }

    static std::vector<PackedConverter> converters(size_t count, ConversionChoices choices) {
        std::vector<PackedConverter> made;
        for (size_t k = 0; k < count; ++k)
            made.emplace_back(1, choices);
        return made;
    }

    // What each stage failed with, if it did; the conversions' faults one a
    // worker.
    struct Failures {
        std::exception_ptr decode;
        std::vector<std::exception_ptr> pack;
        std::exception_ptr send, receive;
        std::vector<std::exception_ptr> unpack;
        std::exception_ptr encode;
    };

    // The fault of the worker that failed first (every other then stopped).
    static std::exception_ptr firstOf(const std::vector<std::exception_ptr>& faults) {
        for (const std::exception_ptr& f : faults)
            if (f)
                return f;
        return nullptr;
    }

    // `name` shows in profiles and in top's thread view. The stopping
    // signals go to the decoding thread: the stages see them through their
    // queues, and those that wait on the pipes through the host program's
    // waits (FilterProcess::waitFor).
    template <typename Body>
    void startStage(std::thread& thread, const char* name, std::exception_ptr& failure, Body body) {
        thread = std::thread([this, name, &failure, body] {
            blockInterruptsOnThisThread();
            pthread_setname_np(pthread_self(), name);
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
                stopAll();
            }
        });
    }

    // Every queue stops, and the threads waiting on the pipes (which may
    // wait for ever on a host program that is starting or stopping, or on a
    // process under it that holds the pipes) are let go.
    void stopAll() {
        toPack_.stop();
        toSend_.stop();
        toUnpack_.stop();
        toEncode_.stop();
        sendFrames_.stop();
        receiveFrames_.stop();
        filter_.terminate();
        filter_.abandon();
    }

    void joinAll() {
        for (std::vector<std::thread>* workers : {&packing_, &unpacking_})
            for (std::thread& t : *workers)
                if (t.joinable())
                    t.join();
        for (std::thread* t : {&sending_, &receiving_, &encoding_})
            if (t->joinable())
                t->join();
    }

    // One of the packing workers; the last to finish closes the queue.
    void pack(PackedConverter& packer) {
        DecodedFrame decoded;
        while (toPack_.pop(decoded)) {
            throwIfInterrupted();
            PackedHandle packed;
            if (!sendFrames_.take(packed))
                return;
            if (watchAlpha_ && !alphaSeen_ && usesAlpha(*decoded.frame))
                alphaSeen_ = true;
            packer.toPacked(*decoded.frame, packedFormat_, packed->data, subject_.c_str());
            packed->timing = decoded.timing;
            packed->time = decoded.time;
            packed->place = decoded.place;
            decoded.frame.reset();
            if (!toSend_.pushAt(packed->place, packed)) {
                sendFrames_.give(packed);
                return;
            }
        }
        if (--packersLeft_ == 0)
            toSend_.close();
    }

    void send() {
        PackedHandle packed;
        while (toSend_.pop(packed)) {
            timings_.push(packed->timing);
            if (ring_ != nullptr) {
                // Parked before the host program can name it back.
                const uint32_t time = packed->time, slot = packed->slot;
                {
                    std::lock_guard<std::mutex> hold(inHostLock_);
                    inHost_[slot] = std::move(packed);
                }
                filter_.sendSlot(time, slot);
            } else {
                filter_.send(packed->time, packed->data);
                sendFrames_.give(packed);
            }
            ++sent_;
        }
        if (!toSend_.stopped())
            filter_.finishInput();
    }

    void receive() {
        uint64_t received = 0;
        for (;;) {
            PackedHandle packed;
            if (ring_ != nullptr) {
                uint32_t slot = 0;
                if (!filter_.receiveSlot(slot)) {
                    // The host program's results have ended. Had it ended
                    // early (its Wine server gone), frames waiting for a
                    // slot it gives back would wait for ever, with nothing
                    // written to fail: the sending side stops (after a
                    // whole job there is nothing left on it).
                    toPack_.stop();
                    toSend_.stop();
                    sendFrames_.stop();
                    break;
                }
                ring_->removeName(); // the host program has the ring mapped
                std::lock_guard<std::mutex> hold(inHostLock_);
                if (slot < inHost_.size())
                    packed = std::move(inHost_[slot]);
                if (!packed)
                    failAt(Stage::Filter, output_.name(),
                           "the host program gave back slot " + std::to_string(slot) + ", which held no frame of it");
            } else {
                if (!receiveFrames_.take(packed))
                    return;
                if (!filter_.receive(packed->data))
                    break;
            }
            if (!timings_.pop(packed->timing))
                failAt(Stage::Filter, output_.name(), "the host program gave more frames than it was sent");
            packed->place = received++;
            if (!toUnpack_.push(packed))
                return;
        }
        // The results ended. Unless the job is stopping, that is the end of
        // the stream only once every frame sent came back and no more are to
        // be sent; else the host program ended (it could not start, or it
        // stopped), and the frames it holds, which may be every slot of the
        // ring, will never come back to the stages waiting for them.
        if (!toUnpack_.stopped() && !interrupted() && (!filter_.inputFinished() || !timings_.empty()))
            filter_.failEnded();
        toUnpack_.close();
    }

    // One of the unpacking workers; the last to finish closes the queue.
    void unpack(PackedConverter& unpacker) {
        PackedHandle packed;
        while (toUnpack_.pop(packed)) {
            throwIfInterrupted();
            ResultFrame result;
            result.timing = packed->timing;
            if (encoder_.pix_fmt == AV_PIX_FMT_PAL8) {
                result.packed.assign(packed->data, packed->data + filter_.frameBytes());
            } else {
                result.frame = outputFrames_->take();
                if (!result.frame)
                    failAt(Stage::Encode, output_.name(), "no memory for a frame");
                AVFrame& f = *result.frame;
                f.color_range = encoder_.color_range;
                f.colorspace = encoder_.colorspace;
                f.color_primaries = encoder_.color_primaries;
                f.color_trc = encoder_.color_trc;
                f.chroma_location = encoder_.chroma_sample_location;
                f.sample_aspect_ratio = encoder_.sample_aspect_ratio;
                // Coded as fields where the encoder was opened for them.
                f.interlaced_frame = (encoder_.flags & AV_CODEC_FLAG_INTERLACED_DCT) != 0;
                f.top_field_first = encoder_.field_order == AV_FIELD_TT || encoder_.field_order == AV_FIELD_TB;
                addHdrSideData(f);
                unpacker.fromPacked(packed->data, packedFormat_, f, output_.name().c_str());
                f.pts = packed->timing.pts;
            }
            const uint64_t place = packed->place;
            (ring_ != nullptr ? sendFrames_ : receiveFrames_).give(packed);
            if (!toEncode_.pushAt(place, result))
                return;
        }
        if (--unpackersLeft_ == 0)
            toEncode_.close();
    }

    // For the encoders that write HDR10's messages from the frames' own.
    void addHdrSideData(AVFrame& f) {
        if (facts_.hasMasteringDisplay)
            if (AVFrameSideData* side = av_frame_new_side_data(&f, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA,
                                                               sizeof facts_.masteringDisplay))
                std::memcpy(side->data, &facts_.masteringDisplay, sizeof facts_.masteringDisplay);
        if (facts_.hasContentLight)
            if (AVFrameSideData* side =
                    av_frame_new_side_data(&f, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL, sizeof facts_.contentLight))
                std::memcpy(side->data, &facts_.contentLight, sizeof facts_.contentLight);
    }

    void encode() {
        PacketHandle packet = newPacket();
        ResultFrame result;
        while (toEncode_.pop(result)) {
            durations_[result.timing.pts] = result.timing.duration;
            if (!result.packed.empty()) {
                palette().send(result.packed.data(), result.timing.pts);
                encodePaletteFrames(*packet);
            } else {
                encodeFrame(result.frame.get(), *packet);
            }
            result.frame.reset();
            progress_.update(++encoded_);
        }
        // Stopped: no last packets, the job has failed.
        if (toEncode_.stopped())
            return;
        if (palette_) {
            palette_->send(nullptr, 0);
            encodePaletteFrames(*packet);
        }
        encodeFrame(nullptr, *packet);
    }

    PaletteFrames& palette() {
        if (!palette_)
            palette_ = std::make_unique<PaletteFrames>(encoder_.width, encoder_.height, packedFormat_,
                                                       encoder_.time_base, output_.name());
        return *palette_;
    }

    void encodePaletteFrames(AVPacket& packet) {
        FrameHandle frame = newFrame();
        while (palette_->receive(*frame)) {
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            encodeFrame(frame.get(), packet);
            av_frame_unref(frame.get());
        }
    }

    void encodeFrame(AVFrame* frame, AVPacket& packet) {
        checkAv(avcodec_send_frame(&encoder_, frame), Stage::Encode, output_.name(), "a frame cannot be encoded");
        for (;;) {
            const int got = avcodec_receive_packet(&encoder_, &packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            checkAv(got, Stage::Encode, output_.name(), "a frame cannot be encoded");
            // Each packet lasts as long as the frame it came from did.
            const auto known = durations_.find(packet.pts);
            if (known != durations_.end()) {
                if (known->second > 0)
                    packet.duration = known->second;
                durations_.erase(known);
            }
            output_.write(packet, encoder_.time_base, stream_);
        }
    }

    FilterProcess& filter_;
    FrameRing* ring_;
    AVCodecContext& encoder_;
    const AVPixelFormat packedFormat_;
    const PictureFacts& facts_;
    MediaOutput& output_;
    const int stream_;
    const AVStream& input_;
    const std::string subject_;
    const bool milliseconds_, watchAlpha_;
    FrameClock clock_;
    ProgressBar& progress_;
    const FlightPlan plan_;

    // toSend_ and toEncode_ are filled by workers in the stream's order (pushAt).
    StageQueue<DecodedFrame> toPack_;
    StageQueue<PackedHandle> toSend_;
    StageQueue<PackedHandle> toUnpack_;
    StageQueue<ResultFrame> toEncode_;
    std::vector<PackedConverter> packers_, unpackers_; // one a worker
    std::unique_ptr<FramePool> outputFrames_;          // the encoder's, used again
    PackedPool sendFrames_, receiveFrames_;
    std::mutex inHostLock_;
    std::vector<PackedHandle> inHost_; // by ring slot: the frames the host program holds
    TimingQueue timings_;
    std::unique_ptr<PaletteFrames> palette_;
    std::map<int64_t, int64_t> durations_;

    Failures failures_;
    std::atomic<size_t> packersLeft_, unpackersLeft_;
    std::vector<std::thread> packing_, unpacking_;
    std::thread sending_, receiving_, encoding_;
    uint64_t taken_ = 0;
    uint32_t lastMilliseconds_ = 0;
    std::atomic<uint64_t> sent_{0}, encoded_{0};
    std::atomic<bool> alphaSeen_{false};
};

VideoPipeline::VideoPipeline(FilterProcess& filter, FrameRing* ring, AVCodecContext& encoder, AVPixelFormat packed,
                             const PictureFacts& facts, MediaOutput& output, int stream, const AVStream& input,
                             const std::string& subject, bool milliseconds, bool watchAlpha, ProgressBar& progress,
                             ConversionChoices choices)
    : stages_(std::make_unique<Stages>(filter, ring, encoder, packed, facts, output, stream, input, subject,
                                       milliseconds, watchAlpha, progress, choices)) {}

VideoPipeline::~VideoPipeline() = default;

void VideoPipeline::start() {
    stages_->start();
}
bool VideoPipeline::take(AVFrame& frame) {
    return stages_->take(frame);
}
void VideoPipeline::finish(std::exception_ptr failure) {
    stages_->finish(failure);
}
uint64_t VideoPipeline::taken() const {
    return stages_->taken();
}
uint64_t VideoPipeline::sent() const {
    return stages_->sent();
}
uint64_t VideoPipeline::encoded() const {
    return stages_->encoded();
}
uint32_t VideoPipeline::lastMilliseconds() const {
    return stages_->lastMilliseconds();
}
const FrameClock& VideoPipeline::clock() const {
    return stages_->clock();
}
bool VideoPipeline::alphaSeen() const {
    return stages_->alphaSeen();
}
