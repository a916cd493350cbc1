/*
 * Passes one video through the filter process by reading it twice. The first reading decodes the
 * whole clip to learn its frame count, frame times and picture facts, which the key list, the
 * encoder choice and the filter's request need before the process starts. In the second, the
 * calling thread decodes, packs and sends frames while a second thread receives the results,
 * encodes them and hands them to the muxer. A locked queue carries each frame's timing from one
 * thread to the other. An exception on either thread is kept until they have joined, and the
 * output is committed last, once the frame counts agree.
 */
#include "linux/huevideo/video_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/keylist/quoted_word.h"
#include "linux/huevideo/clip_survey.h"
#include "linux/huevideo/filter_process.h"
#include "linux/huevideo/frame_clock.h"
#include "linux/huevideo/interrupt.h"
#include "linux/huevideo/job_failure.h"
#include "linux/huevideo/key_placement.h"
#include "linux/huevideo/loop_count.h"
#include "linux/huevideo/media_input.h"
#include "linux/huevideo/media_output.h"
#include "linux/huevideo/notes.h"
#include "linux/huevideo/output_target.h"
#include "linux/huevideo/packed_convert.h"
#include "linux/huevideo/palette_frames.h"
#include "linux/huevideo/progress_bar.h"
#include "linux/huevideo/side_streams.h"
#include "linux/huevideo/video_encoder.h"

namespace {

// What a frame in the filter carries beside its pixels.
struct FrameTiming {
    // As the feeder's clock placed it. The writer gives it to the encoder unchanged, so it is in
    // the video stream's time base.
    int64_t pts;
    // Zero or less means unknown; the encoder's own packet duration then stands.
    int64_t duration;
};

// Frames sent to the filter whose results have not come back, in order.
class TimingQueue {
public:
    void push(FrameTiming t) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(t);
    }
    // Does not wait: an empty queue returns false, which the writer takes as a result for a frame
    // that was never sent.
    bool pop(FrameTiming& t) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.empty())
            return false;
        t = queue_.front();
        queue_.pop_front();
        return true;
    }

private:
    // The feeding thread pushes while the writer's thread pops.
    std::mutex mutex_;
    std::deque<FrameTiming> queue_;
};

const AVPacketSideDataType kPictureSideData[] = {AV_PKT_DATA_DISPLAYMATRIX, AV_PKT_DATA_STEREO3D,
                                                 AV_PKT_DATA_SPHERICAL};

// The stream owns the copy. When there is no memory for it the fact is left out and the job goes
// on.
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
    // A null value deletes the key. This has to follow the copy, which would otherwise bring back
    // the tag of the program that wrote the input.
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
    // The output context owns this array and its chapters, and frees them with itself.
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
        // The count rises with each finished chapter, so it matches the filled slots even when
        // memory runs out: if the third of five fails, two are written.
        output.chapters[output.nb_chapters++] = chapter;
    }
}

// The filtered pictures from the filter process to the muxer.
class ResultWriter {
public:
    ResultWriter(FilterProcess& filter, TimingQueue& timings, AVCodecContext& encoder, AVPixelFormat packed,
                 const PictureFacts& facts, MediaOutput& output, int stream, ProgressBar& progress)
        : filter_(filter), timings_(timings), encoder_(encoder), packedFormat_(packed), facts_(facts), output_(output),
          stream_(stream), progress_(progress), packed_(filter.frameBytes()), frame_(newFrame()), packet_(newPacket()) {
    }

    // The thread's body: results until the filter's output ends, then the
    // encoder's last packets.
    void run() {
        // Interrupts are left to the feeding thread, which checks for them at each frame.
        blockInterruptsOnThisThread();
        // An exception that left the thread's body would end the whole program, so it is kept here
        // and rethrown by runVideoJob after the join.
        try {
            while (filter_.receive(packed_.data())) {
                FrameTiming timing;
                if (!timings_.pop(timing))
                    failAt(Stage::Filter, output_.name(), "the host program gave more frames than it was sent");
                encodeResult(timing);
                progress_.update(++done_);
            }
            // The palette stage is emptied before the encoder is: once the encoder has been told
            // of the end by the null frame, it takes no more frames.
            if (palette_) {
                palette_->send(nullptr, 0);
                encodePaletteFrames();
            }
            encode(nullptr);
        } catch (...) {
            failure_ = std::current_exception();
            // Ends the process so that a feeder blocked on sending to it wakes with an error
            // instead of waiting for ever.
            filter_.terminate();
        }
    }

    // Neither this nor failure() takes a lock, so they are to be read only after the thread has
    // been joined.
    uint64_t done() const { return done_; }
    std::exception_ptr failure() const { return failure_; }

private:
    void encodeResult(const FrameTiming& timing) {
        AVFrame& f = *frame_;
        // Lets go of the last picture's buffer, which the encoder may still hold by its own
        // reference, and resets the fields; that is why all of them are set again for each
        // picture.
        av_frame_unref(&f);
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
        // Kept by timestamp because the encoder may hold frames back and give packets in another
        // order. Recorded before the palette branch, so that both routes find it.
        durations_[timing.pts] = timing.duration;
        // The palette stage takes the packed pixels directly and gives complete frames of its own,
        // so no buffer is allocated here. It may give none for this picture yet.
        if (encoder_.pix_fmt == AV_PIX_FMT_PAL8) {
            palette().send(packed_.data(), timing.pts);
            encodePaletteFrames();
            return;
        }
        // The buffer's size follows from format, width and height, which must be set by now.
        checkAv(av_frame_get_buffer(&f, 0), Stage::Encode, output_.name(), "no memory for a frame");
        addHdrSideData(f);
        converter_.fromPacked(packed_.data(), packedFormat_, f, output_.name().c_str());
        f.pts = timing.pts;
        encode(&f);
    }

    // Made at the first paletted picture. For other formats it stays null, which tells run() that
    // there is nothing to empty.
    PaletteFrames& palette() {
        if (!palette_)
            palette_ = std::make_unique<PaletteFrames>(encoder_.width, encoder_.height, packedFormat_,
                                                       encoder_.time_base, output_.name());
        return *palette_;
    }

    void encodePaletteFrames() {
        av_frame_unref(frame_.get());
        while (palette_->receive(*frame_)) {
            // A picture type left on the frame would be a request to the encoder; none leaves the
            // choice to it.
            frame_->pict_type = AV_PICTURE_TYPE_NONE;
            encode(frame_.get());
            av_frame_unref(frame_.get());
        }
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

    // Sends one frame, or null to drain, then takes packets until the encoder wants more input
    // (EAGAIN) or has ended (EOF). Emptying it each time means the next send is not refused for
    // waiting packets.
    void encode(AVFrame* frame) {
        checkAv(avcodec_send_frame(&encoder_, frame), Stage::Encode, output_.name(), "a frame cannot be encoded");
        for (;;) {
            const int got = avcodec_receive_packet(&encoder_, packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            checkAv(got, Stage::Encode, output_.name(), "a frame cannot be encoded");
            // Each packet lasts as long as the frame it came from did.
            const auto known = durations_.find(packet_->pts);
            // With reordering, packets may come for the timestamps 0, 3, 1, 2, and each still
            // finds its own frame's duration. Erasing the entry keeps the map to the frames still
            // inside the encoder.
            if (known != durations_.end()) {
                if (known->second > 0)
                    packet_->duration = known->second;
                durations_.erase(known);
            }
            output_.write(*packet_, encoder_.time_base, stream_);
        }
    }

    FilterProcess& filter_;
    TimingQueue& timings_;
    AVCodecContext& encoder_;
    AVPixelFormat packedFormat_;
    const PictureFacts& facts_;
    MediaOutput& output_;
    int stream_;
    ProgressBar& progress_;
    // One packed picture, overwritten by each result; it must be encoded or copied on before the
    // next receive.
    std::vector<uint8_t> packed_;
    FrameHandle frame_;
    PacketHandle packet_;
    PackedConverter converter_;
    std::unique_ptr<PaletteFrames> palette_;
    std::map<int64_t, int64_t> durations_;
    uint64_t done_ = 0;
    std::exception_ptr failure_;
};

// Decoded frames into the filter, each at its index on the clip, with
// timestamps that only rise.
class FrameFeeder {
public:
    // `milliseconds`: each frame goes to the filter at its time from the
    // first frame, else at its index.
    FrameFeeder(FilterProcess& filter, TimingQueue& timings, const AVStream& stream, AVPixelFormat packed,
                const std::string& subject, bool milliseconds)
        : filter_(filter), timings_(timings), stream_(stream), packedFormat_(packed), subject_(subject),
          packed_(filter.frameBytes()), clock_(stream.time_base), milliseconds_(milliseconds) {}

    // Handles one decoded frame: checks it, places it in time, packs it, queues its timing and
    // sends it. The index moves on only after the send.
    void take(AVFrame& frame) {
        throwIfInterrupted();
        // The filter was started for one width and height, and the packed buffer has that size, so
        // another size cannot go through.
        if (frame.width != stream_.codecpar->width || frame.height != stream_.codecpar->height)
            failAt(Stage::Decode, subject_,
                   "frame " + std::to_string(sent_) + " is " + std::to_string(frame.width) + "x" +
                       std::to_string(frame.height) + ", the stream " + std::to_string(stream_.codecpar->width) +
                       "x" + std::to_string(stream_.codecpar->height) + " (a change of size is not supported)");
        // The index is sent as 32 bits: 4294967295 still fits, the next one would wrap to 0.
        if (sent_ > UINT32_MAX)
            failAt(Stage::Decode, subject_, "more frames than the filter's times can count");
        // The survey makes the same calls in the same order, place() and then milliseconds(), so
        // the times sent here are those the keys were placed by.
        const int64_t pts = clock_.place(frame.best_effort_timestamp, frame.pkt_duration);
        // The index stands unless milliseconds are asked for: the third frame of a steady 25 fps
        // clip goes as 2, or as 80.
        uint32_t time = uint32_t(sent_);
        if (milliseconds_ && !clock_.milliseconds(time))
            failAt(Stage::Decode, subject_,
                   "frame " + std::to_string(sent_) + " comes later than the filter's times count");
        converter_.toPacked(frame, packedFormat_, packed_.data(), subject_.c_str());
        // Queued before the send, since the result may reach the other thread at once and an empty
        // queue there is a failure.
        timings_.push(FrameTiming{pts, frame.pkt_duration});
        filter_.send(time, packed_.data());
        ++sent_;
    }

    uint64_t sent() const { return sent_; }

private:
    FilterProcess& filter_;
    TimingQueue& timings_;
    const AVStream& stream_;
    AVPixelFormat packedFormat_;
    std::string subject_;
    std::vector<uint8_t> packed_;
    PackedConverter converter_;
    FrameClock clock_;
    bool milliseconds_;
    // The index of the next frame and, at the end, the count that the results are compared with.
    uint64_t sent_ = 0;
};

// The user's keys on the clip's time line; a failure at "command line" for
// keys that do not order there. Keys past the clip's end are said in one line.
PlacedKeys placeKeysOnClip(const JobOptions& options, const std::vector<uint32_t>& frameTimes) {
    PlacedKeys placed = placeClipKeys(options.keys, frameTimes);
    if (!placed.error.empty())
        failAt(Stage::CommandLine, "--keys", placed.error + " (" + options.input + ")");
    if (!placed.pastTheEnd.empty()) {
        // The keys past the end are the list's last ones: the first and last named.
        const std::vector<std::string>& past = placed.pastTheEnd;
        const std::string keys = past.size() == 1 ? "the key " + quotedPiece(past[0]) + " lies"
                                                  : std::to_string(past.size()) + " keys, " + quotedPiece(past.front()) +
                                                        " to " + quotedPiece(past.back()) + ", lie";
        // The list of times is not empty here, since a clip without frames has already been
        // refused; size() - 1 would wrap otherwise.
        warn(options.input + ": " + keys + " past the clip's last frame (frame " +
             std::to_string(frameTimes.size() - 1) + ", at " + secondsText(frameTimes.back()) + ")");
    }
    return placed;
}

} // namespace

std::string runVideoJob(const JobOptions& options) {
    OutputTarget target(options.output, options.input);
    const std::string& subject = options.input;
    InputHandle media = openMedia(subject);
    const int videoIndex = videoStreamOf(*media, subject);
    const AVStream& video = *media->streams[videoIndex];

    // The clip's length as it plays: it places the filter's own keys.
    std::vector<uint32_t> frameTimes;
    // A clock of the survey's own. The feeder starts a new one, so that its times begin again at
    // the first frame.
    FrameClock clock(video.time_base);
    bool timesCounted = true;
    const ClipSurvey survey = surveyClip(subject, videoIndex, [&](const AVFrame& f) {
        clock.place(f.best_effort_timestamp, f.pkt_duration);
        uint32_t time = 0;
        // Once a time no longer fits, this stays false and no more times are stored, which leaves
        // the list shorter than the frame count.
        timesCounted = timesCounted && clock.milliseconds(time);
        if (timesCounted)
            frameTimes.push_back(time);
    });
    const uint64_t frames = survey.frames;
    if (frames == 0)
        failAt(Stage::Decode, subject,
               survey.damage.any() ? "no frame of its video stream can be decoded"
                                   : "its video stream holds no frames");
    if (frames > UINT32_MAX)
        failAt(Stage::Decode, subject, "more frames than the filter's times can count");
    // 32 bits of milliseconds reach about 49.7 days. Beyond that, keys given in milliseconds are
    // refused, while a list without them goes on, with the missing times filled by the highest
    // value so that each frame has an entry.
    if (!timesCounted) {
        for (const ClipKey& key : options.keys)
            if (key.unit == KeyTimeUnit::Millisecond)
                failAt(Stage::Decode, subject, "the clip lasts longer than keys by time can reach (49 days)");
        frameTimes.resize(frames, UINT32_MAX);
    }
    const PlacedKeys keys = placeKeysOnClip(options, frameTimes);

    MediaOutput output(options.output, target.descriptor());
    const VideoEncoderChoice choice = chooseVideoEncoder(*output.context().oformat, *video.codecpar, survey.facts.alpha,
                                                         options.quality, options.output);
    if (survey.facts.alpha && !choice.keepsAlpha)
        warn(options.output + ": the video's alpha is left out, since " + choice.codec->name +
             " in this kind of file holds none (.mov, .mkv and .webm keep it)");
    if (survey.facts.alpha && choice.keepsAlpha && choice.codec->id == AV_CODEC_ID_GIF)
        warn(options.output + ": the video's alpha becomes GIF's transparent colour (each pixel shown or not)");
    // Four bytes a pixel with alpha, three without. The request's bitsPerPixel below must agree,
    // or the two processes would disagree on a frame's size.
    const AVPixelFormat packed = choice.keepsAlpha ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    const AVRational frameRate = av_guess_frame_rate(media.get(), const_cast<AVStream*>(&video), nullptr);
    // Some containers keep the codec's headers in their own header instead of in the packets. The
    // encoder must know this when it is opened, so the output's format is settled first.
    CodecHandle encoder = openVideoEncoder(choice, video, survey.facts, frameRate, options.quality,
                                           (output.context().oformat->flags & AVFMT_GLOBALHEADER) != 0, options.output);
    AVStream& videoOut = output.addStream();
    // Taken from the opened encoder, since opening it is what fills in such parameters as the
    // codec's headers.
    checkAv(avcodec_parameters_from_context(videoOut.codecpar, encoder.get()), Stage::Encode, options.output,
            "the video's parameters cannot be set");
    videoOut.time_base = encoder->time_base;
    carryPictureFacts(video, survey.facts, videoOut);

    InputDamage otherDamage;
    // Indexed by the input's stream number. An empty slot, as the video's own is, means that no
    // packet goes that way.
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
    // Streams, tags, chapters and the play count are all in place before this call, because a
    // muxer takes them when it writes its header.
    output.begin();

    FilterRequest request;
    request.hostBuild = options.hostBuild;
    request.keys = formatKeyList(keys.keys);
    // Fits, as larger counts were refused above.
    request.clipFrames = uint32_t(frames);
    request.width = video.codecpar->width;
    request.height = video.codecpar->height;
    request.bitsPerPixel = packed == AV_PIX_FMT_BGRA ? 32 : 24;
    request.timed = true;
    FilterProcess filter(request, subject);
    TimingQueue timings;
    ProgressBar progress(frames);
    ResultWriter writer(filter, timings, *encoder, packed, survey.facts, output, videoOut.index, progress);
    // Results are taken while frames are still being sent. On a single thread, a full pipe of
    // results could stop the filter from reading, and the sender would then wait on it for ever.
    std::thread results([&writer] { writer.run(); });

    FrameFeeder feeder(filter, timings, video, packed, subject, keys.milliseconds);
    // A damaged input is read as far as the survey read it.
    InputDamage damage;
    std::exception_ptr feedFailure;
    try {
        // The survey was given the path and not `media`, so this reading starts at the clip's
        // beginning.
        CodecHandle decoder = openDecoder(video, subject);
        PacketHandle packet = newPacket();
        FrameHandle frame = newFrame();
        const auto feed = [&feeder](AVFrame& f) { feeder.take(f); };
        while (readPacket(*media, *packet, subject, &damage)) {
            const int index = packet->stream_index;
            // The index is checked against the slots because some formats add streams while they
            // are being read, after `sides` was sized.
            if (index == videoIndex)
                decodePacket(*decoder, packet.get(), *frame, feed, subject, &damage);
            else if (index >= 0 && unsigned(index) < sides.size() && sides[index])
                sides[index]->take(*packet);
            av_packet_unref(packet.get());
        }
        // A null packet brings out the frames the decoder still holds for reordering; without it
        // the clip's last frames would be missing.
        decodePacket(*decoder, nullptr, *frame, feed, subject, &damage);
        for (auto& side : sides)
            if (side)
                side->finish();
        // Tells the filter that no more frames come, so that its output ends and the writer's loop
        // with it; the join below depends on that.
        filter.finishInput();
    } catch (...) {
        // Kept instead of thrown on, because leaving with the thread not yet joined would end the
        // program.
        feedFailure = std::current_exception();
        filter.stop();
    }
    results.join();
    progress.finish();
    // The first fault is the one to tell: a writer that failed made the
    // feeder's pipe break.
    if (writer.failure() && !interrupted())
        std::rethrow_exception(writer.failure());
    if (feedFailure)
        std::rethrow_exception(feedFailure);
    filter.wait();
    // Catches too few results, such as 99 for 100 frames sent. Too many were already caught by the
    // empty timing queue.
    if (writer.done() != feeder.sent())
        failAt(Stage::Filter, subject,
               "the host program gave " + std::to_string(writer.done()) + " frames for " +
                   std::to_string(feeder.sent()));
    output.end();
    // The last point at which an interrupt still stops the job before the output is committed.
    throwIfInterrupted();
    target.commit();
    // A rate with a zero denominator is passed as 0 instead of being divided.
    std::string loss = describeLoss(survey, frameRate.den > 0 ? av_q2d(frameRate) : 0);
    if (otherDamage.any()) {
        const std::string others = std::to_string(otherDamage.badPackets) + " damaged packets of the other streams";
        loss = loss.empty() ? others : loss + "; " + others;
    }
    return loss;
}
