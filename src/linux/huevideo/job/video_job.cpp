#include "linux/huevideo/job/video_job.h"

#include <exception>
#include <memory>
#include <vector>

#include "linux/huevideo/frames/flight_plan.h"
#include "linux/huevideo/frames/host_program.h"
#include "linux/huevideo/frames/video_pipeline.h"
#include "linux/huevideo/input/alpha_look_ahead.h"
#include "linux/huevideo/input/alpha_use.h"
#include "linux/huevideo/input/clip_loss.h"
#include "linux/huevideo/input/loop_count.h"
#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/input/stated_length.h"
#include "linux/huevideo/job/clip_keys.h"
#include "linux/huevideo/job/deep_input.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/memory_limit.h"
#include "linux/huevideo/job/notes.h"
#include "linux/huevideo/job/progress_bar.h"
#include "linux/huevideo/job/video_need.h"
#include "linux/huevideo/output/kept_metadata.h"
#include "linux/huevideo/output/media_output.h"
#include "linux/huevideo/output/output_target.h"
#include "linux/huevideo/output/sequence_target.h"
#include "linux/huevideo/output/side_streams.h"
#include "linux/huevideo/output/video_encoder.h"

namespace {

// The streams of the input other than the video, each copied, re-encoded or
// left out (with a word), and the damage of those decoded here.
struct OtherStreams {
    std::vector<std::unique_ptr<SideStream>> byIndex; // null for the video and for those left out
    InputDamage damage;
};

// Where the job writes: one file, or a numbered sequence of pictures; each
// under temporary names until it is complete.
struct Destination {
    std::unique_ptr<OutputTarget> file;
    std::unique_ptr<SequenceTarget> pictures;

    std::unique_ptr<MediaOutput> open(const std::string& name) const {
        return pictures ? std::make_unique<MediaOutput>(name, pictures->temporaryPattern())
                        : std::make_unique<MediaOutput>(name, file->descriptor());
    }
    void commit() {
        if (pictures)
            pictures->commit();
        else
            file->commit();
    }
};

Destination destinationOf(const JobOptions& options) {
    const bool mayReplace = options.existing == ExistingOutput::Replace;
    Destination destination;
    if (writesSequence(options))
        destination.pictures = std::make_unique<SequenceTarget>(options.output, mayReplace);
    else
        destination.file = std::make_unique<OutputTarget>(options.output, options.input, mayReplace);
    return destination;
}

// What the host program is asked: the keys placed on the clip, and each
// frame's key time sent before it.
FilterRequest filterRequestFor(const JobOptions& options, const ClipKeys& keys, const AVCodecParameters& video) {
    FilterRequest request;
    request.hostBuild = options.hostBuild;
    request.keys = formatKeyList(keys.placed.keys);
    // The clip's length, which places the filter's own keys; it is counted
    // (and given) only for them.
    request.clipFrames = keys.clipFrames;
    request.width = video.width;
    request.height = video.height;
    request.threads = hostProgramWorkers(video.width, video.height);
    request.timed = true;
    return request;
}

void warnOfAlpha(const JobOptions& options, const VideoEncoderChoice& choice) {
    if (!choice.keepsAlpha)
        warn(options.output + ": the video's alpha is left out, since " + choice.codec->name +
             " in this kind of file holds none (.mov, .mkv and .webm keep it)");
    else if (choice.codec->id == AV_CODEC_ID_GIF)
        warn(options.output + ": the video's alpha becomes GIF's transparent colour (each pixel shown or not)");
}

// The encoder for the filtered pictures in `output`, and the packed format
// the host program is given: bgra where the encoder keeps alpha.
struct EncoderPlan {
    VideoEncoderChoice choice;
    AVPixelFormat packed = AV_PIX_FMT_BGR24;
    int bitsPerPixel = 24;
};

EncoderPlan planEncoder(const JobOptions& options, MediaOutput& output, const AVStream& video,
                        const PictureFacts& facts, const AlphaUse& alpha) {
    EncoderPlan plan;
    plan.choice =
        chooseVideoEncoder(*output.context().oformat, *video.codecpar, facts.alpha, options.quality, options.output);
    if (alpha.seen)
        warnOfAlpha(options, plan.choice);
    if (plan.choice.keepsAlpha) {
        plan.packed = AV_PIX_FMT_BGRA;
        plan.bitsPerPixel = 32;
    }
    return plan;
}

// The encoder planEncoder will choose, from the output's name alone, before
// any work: for the memory it needs. Where the input's format may carry
// alpha, the one that keeps it (the frames read ahead may yet show none).
// An empty choice where none fits: that is told later, at its own stage.
VideoEncoderChoice expectedEncoder(const JobOptions& options, const AVCodecParameters& input, bool alpha) {
    AVFormatContext* trial = nullptr;
    if (avformat_alloc_output_context2(&trial, nullptr, writesSequence(options) ? "image2" : nullptr,
                                       options.output.c_str()) < 0 ||
        trial == nullptr)
        return {};
    VideoEncoderChoice choice;
    try {
        choice = chooseVideoEncoder(*trial->oformat, input, alpha, options.quality, options.output);
    } catch (const JobFailure&) {
        choice = {};
    }
    avformat_free_context(trial);
    return choice;
}

// What the first frame shows that the output keeps otherwise or not at all,
// each in a line.
void warnOfInputFacts(const JobOptions& options, const AVStream& video, const AVFrame& first) {
    // The encoders of video here write no colour profile (only the picture
    // job's PNG and JPEG do): said, since colour-managed players then show
    // the colours otherwise.
    if (av_frame_get_side_data(&first, AV_FRAME_DATA_ICC_PROFILE) != nullptr ||
        av_stream_get_side_data(&video, AV_PKT_DATA_ICC_PROFILE, nullptr) != nullptr)
        warn(options.input + ": its colour profile (ICC) is left out, since a video output here holds none (a .png or "
                             ".jpg picture keeps it)");
    const std::string deep = deepInputLine(AVPixelFormat(first.format), options.dither);
    if (!deep.empty())
        warn(options.input + ": " + deep);
}

// The output's stream of the filtered pictures, with what it keeps of the
// input's video stream.
AVStream& addVideoStream(MediaOutput& output, const AVCodecContext& encoder, const AVStream& video,
                         const PictureFacts& facts, const std::string& subject, const std::string& name) {
    AVStream& videoOut = output.addStream();
    checkAv(avcodec_parameters_from_context(videoOut.codecpar, &encoder), Stage::Encode, name,
            "the video's parameters cannot be set");
    videoOut.time_base = encoder.time_base;
    carryPictureFacts(video, facts, videoOut, name);
    // The rate a muxer writes as the track's own (Matroska's default
    // duration), as the input states it; without it, readers guess the
    // rate of fields coded as frames from the time base (1000 frames/s).
    if (video.avg_frame_rate.num > 0 && video.avg_frame_rate.den > 0)
        videoOut.avg_frame_rate = video.avg_frame_rate;
    const std::string turned = rotationLine(video, *output.context().oformat, subject, name);
    if (!turned.empty())
        warn(turned);
    return videoOut;
}

// The rest of the output's header (the other streams, the file's tags and
// chapters, its loop count), then written.
void beginOutput(AVFormatContext& media, int videoIndex, AVRational frameRate, AVStream& videoOut,
                 const std::string& subject, MediaOutput& output, OtherStreams& others) {
    others.byIndex.resize(media.nb_streams);
    const std::string programmes = programmesLine(media.nb_programs, subject, videoIndex);
    if (!programmes.empty())
        warn(programmes);
    for (unsigned i = 0; i < media.nb_streams; ++i) {
        if (int(i) == videoIndex)
            continue;
        std::string line;
        others.byIndex[i] = planSideStream(*media.streams[i], int(i), subject, output, others.damage, line, videoIndex);
        if (!line.empty())
            warn(line);
    }
    // The muxers that make a timecode track from the video's timecode count
    // its frames at the stream's rate, which is set for that alone.
    if (av_dict_get(videoOut.metadata, "timecode", nullptr, 0) != nullptr && frameRate.num > 0 && frameRate.den > 0)
        videoOut.avg_frame_rate = frameRate;
    copyTagsAndChapters(media, output.context(), output.name());
    const std::string chapters = chaptersLine(media.nb_chapters, subject, output);
    if (!chapters.empty())
        warn(chapters);
    setAnimationPlays(output.context(), animationPlays(subject, media.iformat->name));
    output.begin();
}

// Every video frame of the clip into `pipeline`, every other packet to its
// stream; a damaged input is read as far as the libraries can read it.
// Throws the first fault of the reading or of the pipeline; `span`, empty,
// comes back holding the frames read.
FrameSpan readClip(VideoReader& reader, VideoPipeline& pipeline, OtherStreams& others, FrameSpan span) {
    std::exception_ptr decodeFailure;
    try {
        const bool whole = reader.readAll(
            [&](AVFrame& f) {
                span.add(f);
                return pipeline.take(f);
            },
            [&](AVPacket& p) {
                const int index = p.stream_index;
                if (index >= 0 && unsigned(index) < others.byIndex.size() && others.byIndex[index])
                    others.byIndex[index]->take(p);
            });
        if (whole)
            for (auto& side : others.byIndex)
                if (side)
                    side->finish();
    } catch (...) {
        decodeFailure = std::current_exception();
    }
    pipeline.finish(decodeFailure);
    return span;
}

// The host program's end, once every frame has gone through: a failure
// where it ended badly or gave back fewer frames than it was sent.
void waitForHost(FilterProcess& filter, const VideoPipeline& pipeline, const std::string& subject) {
    filter.wait();
    if (pipeline.encoded() != pipeline.sent())
        failAt(Stage::Filter, subject,
               "the host program gave " + std::to_string(pipeline.encoded()) + " frames for " +
                   std::to_string(pipeline.sent()));
}

// The words that say what of the clip could not be read (empty: nothing).
std::string lossOf(const AVFormatContext& media, int videoIndex, AVRational frameRate, uint64_t frames,
                   const InputDamage& damage, const FrameSpan& span, const FrameClock& clock,
                   const InputDamage& otherDamage) {
    ClipReading reading;
    reading.frames = frames;
    reading.backwards = clock.backwards();
    reading.firstBackwards = clock.firstBackwards();
    reading.timeBase = media.streams[videoIndex]->time_base;
    reading.damage = damage;
    reading.missingFrames = span.missingFrames();
    reading.decodedSeconds = span.seconds();
    reading.statedSeconds = statedSeconds(media, videoIndex);
    std::string loss = describeLoss(reading, frameRate.den > 0 ? av_q2d(frameRate) : 0);
    const std::string others = describeOtherLoss(otherDamage);
    if (!others.empty())
        loss = loss.empty() ? others : loss + "; " + others;
    return loss;
}

} // namespace

bool writesSequence(const JobOptions& options) {
    return options.sequence && options.output != "-" && isNumberedPattern(options.output);
}

std::string runVideoJob(const JobOptions& options) {
    Destination destination = destinationOf(options);
    const std::string& subject = options.input;
    InputHandle media = openMedia(subject, options.sequence);
    const int videoIndex = videoStreamOf(*media, subject);
    const AVStream& video = *media->streams[videoIndex];
    const AVRational frameRate = av_guess_frame_rate(media.get(), const_cast<AVStream*>(&video), nullptr);
    // A job that cannot fit the memory it may take is refused before any
    // work (the keys below may read the whole clip).
    const bool mayCarryAlpha = formatCarriesAlpha(AVPixelFormat(video.codecpar->format));
    refuseWhatCannotFit(subject,
                        videoJobNeed(*video.codecpar, statedFrames(*media, videoIndex, frameRate),
                                     mayCarryAlpha ? 4 : 3, expectedEncoder(options, *video.codecpar, mayCarryAlpha)));
    const ClipKeys keys = placeKeysOnClip(options, videoIndex);

    // The host program starts while the first frames are read ahead and the
    // encoder is opened: Wine takes a tenth of a second or more. Its frames
    // are bgr24 where the stream's format has no alpha; where the frames
    // read ahead choose otherwise, it is started again.
    const FilterRequest request = filterRequestFor(options, keys, *video.codecpar);
    HostProgram host;
    if (!formatCarriesAlpha(AVPixelFormat(video.codecpar->format)))
        host = startHost(request, 24, subject);
    // The first frames' fields and HDR metadata, and whether they use alpha,
    // choose the encoder.
    VideoReader reader(*media, videoIndex, subject);
    const AlphaUse alpha = lookAheadForAlpha(reader, subject);
    PictureFacts facts = pictureFactsOf(video, reader.held().front().get());
    facts.alpha = alpha.seen || (alpha.possible && !alpha.known);
    warnOfInputFacts(options, video, *reader.held().front());

    // The work in a block of its own: what it holds (the host program, the
    // codecs, the pipeline's threads) is gone before the output is put in
    // place, so that a stopping signal can come at most a moment after it.
    std::string loss;
    {
        const std::unique_ptr<MediaOutput> made = destination.open(options.output);
        MediaOutput& output = *made;
        const EncoderPlan plan = planEncoder(options, output, video, facts, alpha);
        restartHostFor(host, request, plan.bitsPerPixel, subject);
        CodecHandle encoder =
            openVideoEncoder(plan.choice, video, facts, frameRate, options.quality,
                             (output.context().oformat->flags & AVFMT_GLOBALHEADER) != 0, options.output);
        AVStream& videoOut = addVideoStream(output, *encoder, video, facts, subject, options.output);
        OtherStreams others;
        beginOutput(*media, videoIndex, frameRate, videoOut, subject, output, others);

        const bool counted = keys.clipFrames != 0;
        ProgressBar progress(counted ? keys.clipFrames : statedFrames(*media, videoIndex, frameRate), counted);
        VideoPipeline pipeline(*host.filter, host.ring.get(), *encoder, plan.packed, facts, output, videoOut.index,
                               video, subject, keys.placed.milliseconds, !alpha.known, progress,
                               ConversionChoices{facts.chromaSiting, options.dither});
        pipeline.start();
        const FrameSpan span = readClip(reader, pipeline, others, FrameSpan(video.time_base, frameRate));
        progress.finish(pipeline.encoded());
        if (pipeline.taken() == 0)
            failForNoFrames(subject, reader.damage());
        waitForHost(*host.filter, pipeline, subject);
        output.end();

        warnOfKeysPastTheEnd(options, keys.placed, pipeline.taken() - 1, pipeline.lastMilliseconds());
        if (!alpha.known && !alpha.seen && pipeline.alphaSeen())
            warnOfAlpha(options, plan.choice);
        loss = lossOf(*media, videoIndex, frameRate, pipeline.taken(), reader.damage(), span, pipeline.clock(),
                      others.damage);
    }
    endHost(host);
    throwIfInterrupted();
    destination.commit();
    return loss;
}
