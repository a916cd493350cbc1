#include "linux/huevideo/job/video_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>
#include <pthread.h>

#include "core/keylist/quoted_word.h"
#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/frames/frame_ring.h"
#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/frames/stage_queue.h"
#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/input/clip_loss.h"
#include "linux/huevideo/input/frame_clock.h"
#include "linux/huevideo/input/loop_count.h"
#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/input/played_frames.h"
#include "linux/huevideo/input/stated_length.h"
#include "linux/huevideo/input/video_reader.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/key_placement.h"
#include "linux/huevideo/job/notes.h"
#include "linux/huevideo/job/progress_bar.h"
#include "linux/huevideo/output/media_output.h"
#include "linux/huevideo/output/output_target.h"
#include "linux/huevideo/output/palette_frames.h"
#include "linux/huevideo/output/side_streams.h"
#include "linux/huevideo/output/video_encoder.h"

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

const AVPacketSideDataType kPictureSideData[] = {AV_PKT_DATA_DISPLAYMATRIX, AV_PKT_DATA_STEREO3D,
                                                 AV_PKT_DATA_SPHERICAL};

void addStreamSideData(AVStream& stream, AVPacketSideDataType type, const void* data, size_t size) {
    uint8_t* copy = av_stream_new_side_data(&stream, type, size);
    if (copy != nullptr)
        std::memcpy(copy, data, size);
}

// The video stream's facts that hold for the filtered pictures too: its
// rotation and what it says about the display, its HDR metadata (from the
// container or the bitstream), its language and title.
void carryPictureFacts(const AVStream& input, const PictureFacts& facts, AVStream& output) {
    av_dict_copy(&output.metadata, input.metadata, 0);
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    output.disposition = input.disposition;
    output.sample_aspect_ratio = input.sample_aspect_ratio;
    for (AVPacketSideDataType type : kPictureSideData) {
        size_t size = 0;
        const uint8_t* data = av_stream_get_side_data(&input, type, &size);
        if (data == nullptr)
            continue;
        addStreamSideData(output, type, data, size);
    }
    if (facts.hasMasteringDisplay)
        addStreamSideData(output, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &facts.masteringDisplay,
                          sizeof facts.masteringDisplay);
    if (facts.hasContentLight)
        addStreamSideData(output, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &facts.contentLight, sizeof facts.contentLight);
}

void copyChapters(const AVFormatContext& input, AVFormatContext& output) {
    av_dict_copy(&output.metadata, input.metadata, 0);
    av_dict_set(&output.metadata, "encoder", nullptr, 0);
    if (input.nb_chapters == 0)
        return;
    output.chapters = static_cast<AVChapter**>(av_calloc(input.nb_chapters, sizeof(AVChapter*)));
    if (output.chapters == nullptr)
        return;
    for (unsigned i = 0; i < input.nb_chapters; ++i) {
        AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (chapter == nullptr)
            break;
        const AVChapter& from = *input.chapters[i];
        chapter->id = from.id;
        chapter->time_base = from.time_base;
        chapter->start = from.start;
        chapter->end = from.end;
        av_dict_copy(&chapter->metadata, from.metadata, 0);
        output.chapters[output.nb_chapters++] = chapter;
    }
}

// Frames in flight, each stage on a thread of its own, so that decoding,
// the conversions either way, the host program's runs and encoding all go
// on at once:
//   decoding (the caller's thread) -> packing -> sending -> the host program
//   -> receiving -> unpacking -> encoding and muxing.
// Each conversion has workers of its own, each converting whole frames on
// its thread and handing them on in the stream's order: swscale's slice
// threads would cost a third more processor time for the same frames, time
// that the encoder, on a busy machine, goes without. A stage that fails
// stops every queue and the host program, and the job tells the first fault.
class VideoPipeline {
public:
    // `milliseconds`: each frame goes to the filter at its time from the
    // first frame, else at its index. With `ring`, the frames lie in its
    // slots and only their numbers cross the pipes; one pool of slots then
    // serves both sides.
    // `packed`: bgr24, or bgra where the output keeps alpha; `facts` as the
    // first frames showed them. `watchAlpha`: whether any pixel is less than
    // opaque is still to be found, from the frames as they go.
    VideoPipeline(FilterProcess& filter, FrameRing* ring, AVCodecContext& encoder, AVPixelFormat packed,
                  const PictureFacts& facts, MediaOutput& output, int stream, const AVStream& input,
                  const std::string& subject, bool milliseconds, bool watchAlpha, ProgressBar& progress)
        : filter_(filter), ring_(ring), encoder_(encoder), packedFormat_(packed), facts_(facts), output_(output),
          stream_(stream), input_(input), subject_(subject), milliseconds_(milliseconds), watchAlpha_(watchAlpha),
          clock_(input.time_base), progress_(progress), toPack_(kQueued), toSend_(kQueued), toUnpack_(kQueued),
          toEncode_(kQueued), packers_(packingWorkers(ring, encoder.width, encoder.height)),
          unpackers_(conversionWorkers(ConversionWay::FromPacked, encoder.width, encoder.height)),
          // A worker waiting for its turn holds a frame: without one of those
          // each, the pool could run dry while the frame whose turn it is
          // still waits for one.
          sendFrames_(kPooled + packers_.size(), filter.frameBytes(), ring),
          receiveFrames_(ring != nullptr ? 0 : kPooled + unpackers_.size(), filter.frameBytes(), nullptr),
          inHost_(ring != nullptr ? ring->slots() : 0), packersLeft_(packers_.size()),
          unpackersLeft_(unpackers_.size()) {
        failures_.pack.resize(packers_.size());
        failures_.unpack.resize(unpackers_.size());
    }

    ~VideoPipeline() {
        stopAll();
        joinAll();
    }

    void start() {
        packing_.resize(packers_.size());
        for (size_t k = 0; k < packers_.size(); ++k)
            startStage(packing_[k], "pack", failures_.pack[k], [this, k] { pack(packers_[k]); });
        // The threads that wait on the pipes take the stopping signals, so
        // that a wait there ends with EINTR (see stopByInterrupt).
        startStage(
            sending_, "send", failures_.send, [this] { send(); }, &sendingDone_);
        startStage(
            receiving_, "receive", failures_.receive, [this] { receive(); }, &receivingDone_);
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
            stopByInterrupt();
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
    // With `watchAlpha`: whether a frame had a pixel less than opaque.
    bool alphaSeen() const { return alphaSeen_; }

private:
    static constexpr size_t kQueued = 2; // frames waiting between two stages
    static constexpr size_t kPooled = 3; // packed frames on each side of the host program

    // With a ring, fewer than its slots: a worker waiting for its turn holds
    // one, and the worker whose turn it is must find one.
    static size_t packingWorkers(const FrameRing* ring, int width, int height) {
        const size_t wanted = size_t(conversionWorkers(ConversionWay::ToPacked, width, height));
        return ring != nullptr ? std::max<size_t>(1, std::min<size_t>(wanted, ring->slots() - 1)) : wanted;
    }

    // The conversions' by worker.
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

    // `name` shows in profiles and in top's thread view.
    // `done`, for a stage that takes the stopping signals, is set when it
    // has returned.
    template <typename Body>
    void startStage(std::thread& thread, const char* name, std::exception_ptr& failure, Body body,
                    std::atomic<bool>* done = nullptr) {
        thread = std::thread([this, name, &failure, body, done] {
            if (done == nullptr)
                blockInterruptsOnThisThread();
            pthread_setname_np(pthread_self(), name);
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
                stopAll();
            }
            if (done != nullptr)
                *done = true;
        });
    }

    void stopAll() {
        toPack_.stop();
        toSend_.stop();
        toUnpack_.stop();
        toEncode_.stop();
        sendFrames_.stop();
        receiveFrames_.stop();
        filter_.terminate();
    }

    // A stopping signal: every queue stops, and the threads waiting on the
    // pipes (which may wait for ever on a host program that is starting or
    // stopping) get the signal again, so that their reads and writes end.
    // Called from the caller's thread only, before any stage is joined.
    void stopByInterrupt() {
        stopAll();
        // Again until they have returned: a signal that came just before a
        // thread began to wait would not end the wait.
        for (int tries = 0; tries < 250; ++tries) {
            bool waiting = false;
            for (const auto& [thread, done] : {std::pair<std::thread*, std::atomic<bool>*>{&sending_, &sendingDone_},
                                               {&receiving_, &receivingDone_}})
                if (thread->joinable() && !*done) {
                    pthread_kill(thread->native_handle(), SIGINT);
                    waiting = true;
                }
            if (!waiting)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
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
                if (!filter_.receiveSlot(slot))
                    break;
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
                result.frame = newFrame();
                AVFrame& f = *result.frame;
                f.format = encoder_.pix_fmt;
                f.width = encoder_.width;
                f.height = encoder_.height;
                f.color_range = encoder_.color_range;
                f.colorspace = encoder_.colorspace;
                f.color_primaries = encoder_.color_primaries;
                f.color_trc = encoder_.color_trc;
                f.sample_aspect_ratio = encoder_.sample_aspect_ratio;
                // Coded as fields where the encoder was opened for them.
                f.interlaced_frame = (encoder_.flags & AV_CODEC_FLAG_INTERLACED_DCT) != 0;
                f.top_field_first = encoder_.field_order == AV_FIELD_TT || encoder_.field_order == AV_FIELD_TB;
                checkAv(av_frame_get_buffer(&f, 0), Stage::Encode, output_.name(), "no memory for a frame");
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

    // toSend_ and toEncode_ are filled by workers in the stream's order (pushAt).
    StageQueue<DecodedFrame> toPack_;
    StageQueue<PackedHandle> toSend_;
    StageQueue<PackedHandle> toUnpack_;
    StageQueue<ResultFrame> toEncode_;
    std::vector<PackedConverter> packers_, unpackers_; // one a worker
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
    std::atomic<bool> sendingDone_{false}, receivingDone_{false};
    uint64_t taken_ = 0;
    uint32_t lastMilliseconds_ = 0;
    std::atomic<uint64_t> sent_{0}, encoded_{0};
    std::atomic<bool> alphaSeen_{false};
};

// The user's keys on the clip's time line; a failure at "command line" for
// keys that do not order there. Only a key by frame among keys by time needs
// the clip read first, as far as that frame.
PlacedKeys placeKeysOnClip(const JobOptions& options, int videoIndex) {
    std::vector<uint32_t> frameTimes;
    const int64_t lastTimed = lastFrameTimed(options.keys);
    if (lastTimed >= 0) {
        const PlayedFrames played =
            countPlayedFrames(options.input, videoIndex, uint64_t(lastTimed), true,
                              "its keys by frame among keys by time are placed at those frames' times");
        if (!played.timesCounted)
            failAt(Stage::Decode, options.input, "the clip lasts longer than keys by time can reach (49 days)");
        frameTimes = played.times;
    }
    PlacedKeys placed = placeClipKeys(options.keys, frameTimes);
    if (!placed.error.empty())
        failAt(Stage::CommandLine, "--keys", placed.error + " (" + options.input + ")");
    return placed;
}

// Keys past the clip's end are said in one line, once its last frame
// (`lastFrame`, at `lastMilliseconds`) is known.
void warnOfKeysPastTheEnd(const JobOptions& options, const PlacedKeys& placed, uint64_t lastFrame,
                          uint32_t lastMilliseconds) {
    const uint32_t end = placed.milliseconds ? lastMilliseconds : uint32_t(std::min<uint64_t>(lastFrame, UINT32_MAX));
    const std::vector<std::string> past = keysPastTheEnd(options.keys, placed, end);
    if (past.empty())
        return;
    // The keys past the end are the list's last ones: the first and last named.
    const std::string keys = past.size() == 1 ? "the key " + quotedPiece(past[0]) + " lies"
                                              : std::to_string(past.size()) + " keys, " + quotedPiece(past.front()) +
                                                    " to " + quotedPiece(past.back()) + ", lie";
    warn(options.input + ": " + keys + " past the clip's last frame (frame " + std::to_string(lastFrame) + ", at " +
         secondsText(lastMilliseconds) + ")");
}

// How many frames read ahead may show whether the clip uses alpha before
// the encoder is chosen: a short clip all of it (ten seconds at 25 frames a
// second, which most GIFs are within), a long one its start.
constexpr size_t kAlphaLookAheadFrames = 250;
constexpr size_t kAlphaLookAheadBytes = size_t(256) << 20;

// Whether the clip uses alpha, from the frames read ahead: `known` when
// they were all of it or one of them did. A clip whose format carries alpha
// and whose first frames are opaque may still use it later: it is kept
// where it can be, so that nothing is lost.
struct AlphaUse {
    bool seen = false, known = true, possible = false;
};

AlphaUse alphaUseOf(const VideoReader& reader) {
    AlphaUse use;
    use.possible = formatCarriesAlpha(AVPixelFormat(reader.held().front()->format));
    if (!use.possible)
        return use;
    for (const FrameHandle& frame : reader.held())
        if (usesAlpha(*frame)) {
            use.seen = true;
            return use;
        }
    use.known = reader.ended();
    return use;
}

void warnOfAlpha(const JobOptions& options, const VideoEncoderChoice& choice) {
    if (!choice.keepsAlpha)
        warn(options.output + ": the video's alpha is left out, since " + choice.codec->name +
             " in this kind of file holds none (.mov, .mkv and .webm keep it)");
    else if (choice.codec->id == AV_CODEC_ID_GIF)
        warn(options.output + ": the video's alpha becomes GIF's transparent colour (each pixel shown or not)");
}

// The host program of a job, and the ring its frames lie in if it has one.
struct Host {
    std::unique_ptr<FrameRing> ring;
    std::unique_ptr<FilterProcess> filter; // ended before the ring goes
    int bitsPerPixel = 0;
};

// The host program for frames of `bitsPerPixel`. The ring's memory is taken
// while Wine starts it; where tmpfs has no room for it, the frames go
// through the pipes, to a host program started again without the ring.
Host startHost(FilterRequest request, int bitsPerPixel, const std::string& subject) {
    Host host;
    host.bitsPerPixel = bitsPerPixel;
    request.bitsPerPixel = bitsPerPixel;
    host.ring = FrameRing::make(size_t(request.width) * size_t(request.height) * size_t(bitsPerPixel / 8));
    if (host.ring)
        request.ring = host.ring->path();
    host.filter = std::make_unique<FilterProcess>(request, subject);
    if (host.ring && !host.ring->reserve()) {
        host.filter.reset();
        host.ring.reset();
        request.ring.clear();
        host.filter = std::make_unique<FilterProcess>(request, subject);
    }
    return host;
}

} // namespace

std::string runVideoJob(const JobOptions& options) {
    OutputTarget target(options.output, options.input, options.existing == ExistingOutput::Replace);
    const std::string& subject = options.input;
    InputHandle media = openMedia(subject);
    const int videoIndex = videoStreamOf(*media, subject);
    const AVStream& video = *media->streams[videoIndex];
    const AVRational frameRate = av_guess_frame_rate(media.get(), const_cast<AVStream*>(&video), nullptr);

    // Nothing of the clip is read before the work but where the keys need
    // it: the filter's own keys are placed on its length, which only
    // counting its frames tells exactly.
    const PlacedKeys keys = placeKeysOnClip(options, videoIndex);
    uint64_t clipFrames = 0;
    if (options.keys.empty()) {
        const PlayedFrames played =
            countPlayedFrames(subject, videoIndex, UINT64_MAX, false, "the filter's own keys are placed on its length");
        if (played.frames == 0)
            failAt(Stage::Decode, subject,
                   played.damage.any() ? "no frame of its video stream can be decoded"
                                       : "its video stream holds no frames");
        if (played.frames > UINT32_MAX)
            failAt(Stage::Decode, subject, "more frames than the filter's times can count");
        clipFrames = played.frames;
    }

    // The host program starts while the first frames are read ahead and the
    // encoder is opened: Wine takes a tenth of a second or more. Its frames
    // are bgr24 where the stream's format has no alpha; where the frames
    // read ahead choose otherwise, it is started again.
    FilterRequest request;
    request.hostBuild = options.hostBuild;
    request.keys = formatKeyList(keys.keys);
    // (only the filter's own keys are placed on the length)
    request.clipFrames = uint32_t(clipFrames);
    request.width = video.codecpar->width;
    request.height = video.codecpar->height;
    request.timed = true;
    Host host;
    if (!formatCarriesAlpha(AVPixelFormat(video.codecpar->format)))
        host = startHost(request, 24, subject);

    // The first frames, read ahead: their fields and HDR metadata, and
    // whether they use alpha, choose the encoder.
    VideoReader reader(*media, videoIndex, subject);
    reader.readAhead(1, 0);
    if (!reader.held().empty() && formatCarriesAlpha(AVPixelFormat(reader.held().front()->format)))
        reader.readAhead(kAlphaLookAheadFrames, kAlphaLookAheadBytes);
    if (reader.held().empty())
        failAt(Stage::Decode, subject,
               reader.damage().any() ? "no frame of its video stream can be decoded"
                                     : "its video stream holds no frames");
    const AlphaUse alpha = alphaUseOf(reader);
    PictureFacts facts = pictureFactsOf(video, reader.held().front().get());
    facts.alpha = alpha.seen || (alpha.possible && !alpha.known);

    // The work in a block of its own: what it holds (the host program, the
    // codecs, the pipeline's threads) is gone before the output is put in
    // place, so that a stopping signal can come at most a moment after it.
    std::string loss;
    {
        MediaOutput output(options.output, target.descriptor());
        const VideoEncoderChoice choice = chooseVideoEncoder(*output.context().oformat, *video.codecpar, facts.alpha,
                                                             options.quality, options.output);
        if (alpha.seen)
            warnOfAlpha(options, choice);
        const AVPixelFormat packed = choice.keepsAlpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
        const int bitsPerPixel = packed == AV_PIX_FMT_BGRA ? 32 : 24;
        if (!host.filter || host.bitsPerPixel != bitsPerPixel) {
            host.filter.reset();
            host = startHost(request, bitsPerPixel, subject);
        }
        FilterProcess& filter = *host.filter;
        CodecHandle encoder =
            openVideoEncoder(choice, video, facts, frameRate, options.quality,
                             (output.context().oformat->flags & AVFMT_GLOBALHEADER) != 0, options.output);
        AVStream& videoOut = output.addStream();
        checkAv(avcodec_parameters_from_context(videoOut.codecpar, encoder.get()), Stage::Encode, options.output,
                "the video's parameters cannot be set");
        videoOut.time_base = encoder->time_base;
        carryPictureFacts(video, facts, videoOut);
        // The rate a muxer writes as the track's own (Matroska's default
        // duration), as the input states it; without it, readers guess the
        // rate of fields coded as frames from the time base (1000 frames/s).
        if (video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0)
            videoOut.avg_frame_rate = video.avg_frame_rate;

        InputDamage otherDamage;
        std::vector<std::unique_ptr<SideStream>> sides(media->nb_streams);
        for (unsigned i = 0; i < media->nb_streams; ++i) {
            if (int(i) == videoIndex)
                continue;
            std::string line;
            sides[i] = planSideStream(*media->streams[i], int(i), subject, output, otherDamage, line);
            if (!line.empty())
                warn(line);
        }
        // The muxers that make a timecode track from the video's timecode count
        // its frames at the stream's rate, which is set for that alone.
        if (av_dict_get(videoOut.metadata, "timecode", nullptr, 0) != nullptr && frameRate.num > 0 && frameRate.den > 0)
            videoOut.avg_frame_rate = frameRate;
        copyChapters(*media, output.context());
        setAnimationPlays(output.context(), animationPlays(subject, media->iformat->name));
        output.begin();

        const bool counted = clipFrames != 0;
        ProgressBar progress(counted ? clipFrames : statedFrames(*media, videoIndex, frameRate), counted);
        VideoPipeline pipeline(filter, host.ring.get(), *encoder, packed, facts, output, videoOut.index, video, subject,
                               keys.milliseconds, !alpha.known, progress);
        pipeline.start();

        // A damaged input is read as far as the libraries can read it.
        FrameSpan span;
        std::exception_ptr decodeFailure;
        try {
            const bool whole = reader.readAll(
                [&](AVFrame& f) {
                    span.add(f);
                    return pipeline.take(f);
                },
                [&](AVPacket& p) {
                    const int index = p.stream_index;
                    if (index >= 0 && unsigned(index) < sides.size() && sides[index])
                        sides[index]->take(p);
                });
            if (whole)
                for (auto& side : sides)
                    if (side)
                        side->finish();
        } catch (...) {
            decodeFailure = std::current_exception();
        }
        pipeline.finish(decodeFailure);
        progress.finish(pipeline.encoded());
        if (pipeline.taken() == 0)
            failAt(Stage::Decode, subject, "its video stream holds no frames");
        filter.wait();
        if (pipeline.encoded() != pipeline.sent())
            failAt(Stage::Filter, subject,
                   "the host program gave " + std::to_string(pipeline.encoded()) + " frames for " +
                       std::to_string(pipeline.sent()));
        output.end();
        warnOfKeysPastTheEnd(options, keys, pipeline.taken() - 1, pipeline.lastMilliseconds());
        if (!alpha.known && !alpha.seen && pipeline.alphaSeen())
            warnOfAlpha(options, choice);
        ClipReading reading;
        reading.frames = pipeline.taken();
        reading.damage = reader.damage();
        reading.decodedSeconds = span.seconds(video.time_base);
        reading.statedSeconds = statedSeconds(*media, videoIndex);
        loss = describeLoss(reading, frameRate.den > 0 ? av_q2d(frameRate) : 0);
        if (otherDamage.any()) {
            const std::string others = std::to_string(otherDamage.badPackets) + " damaged packets of the other streams";
            loss = loss.empty() ? others : loss + "; " + others;
        }
    }
    host.filter.reset();
    host.ring.reset();
    throwIfInterrupted();
    target.commit();
    return loss;
}
