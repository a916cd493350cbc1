#include "linux/huevideo/job/picture_job.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

#include "linux/huevideo/frames/filter_process.h"
#include "linux/huevideo/frames/orientation.h"
#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/input/picture_facts.h"
#include "linux/huevideo/input/png_header.h"
#include "linux/huevideo/job/deep_input.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/key_placement.h"
#include "linux/huevideo/job/memory_limit.h"
#include "linux/huevideo/job/notes.h"
#include "linux/huevideo/output/output_target.h"

namespace {

bool hasAlpha(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d != nullptr && (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

const AVCodec& pictureEncoder(const std::string& output) {
    const AVOutputFormat* format = av_guess_format(nullptr, output.c_str(), nullptr);
    const AVCodecID id =
        format ? av_guess_codec(format, nullptr, output.c_str(), nullptr, AVMEDIA_TYPE_VIDEO) : AV_CODEC_ID_NONE;
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    if (codec == nullptr)
        failAt(Stage::Encode, output, "no picture encoder for this kind of file (use .png, .jpg or .bmp)");
    return *codec;
}

// The first frame of stream `stream` of `media`, with its orientation;
// `more`: the stream holds more than one (a packet of it after the first
// frame's, or the first frame took more than one).
FrameHandle decodeFirstFrame(AVFormatContext& media, int stream, const std::string& path, int& orientation,
                             bool& more) {
    CodecHandle decoder = openDecoder(*media.streams[stream], path);
    PacketHandle packet = newPacket();
    FrameHandle scratch = newFrame(), first;
    const auto keep = [&first](AVFrame& f) {
        if (!first) {
            first = newFrame();
            av_frame_move_ref(first.get(), &f);
        }
    };
    uint64_t packets = 0;
    while (!first && readPacket(media, *packet, path)) {
        if (packet->stream_index == stream) {
            ++packets;
            decodePacket(*decoder, packet.get(), *scratch, keep, path);
        }
        av_packet_unref(packet.get());
    }
    if (!first)
        decodePacket(*decoder, nullptr, *scratch, keep, path);
    if (!first)
        failAt(Stage::Decode, path, "holds no picture");
    // (a bounded look, the other streams' packets passed over)
    more = packets > 1;
    for (int looked = 0; !more && looked < 1000 && readPacket(media, *packet, path); ++looked) {
        more = packet->stream_index == stream;
        av_packet_unref(packet.get());
    }
    orientation = 1;
    const AVDictionaryEntry* exif = av_dict_get(first->metadata, "Orientation", nullptr, 0);
    if (exif != nullptr) {
        orientation = std::atoi(exif->value);
    } else if (const AVFrameSideData* matrix = av_frame_get_side_data(first.get(), AV_FRAME_DATA_DISPLAYMATRIX)) {
        if (matrix->size >= 9 * sizeof(int32_t))
            orientation = orientationOfDisplayMatrix(reinterpret_cast<const int32_t*>(matrix->data));
    }
    return first;
}

// A colour profile (ICC) the picture came with, and its name where it has
// one (a PNG's iCCP): the filter's output is in the input's colour space,
// so the profile holds for it too.
struct ColourProfile {
    std::vector<uint8_t> bytes;
    std::string name;
};

ColourProfile colourProfileOf(const AVFrame& frame) {
    ColourProfile profile;
    const AVFrameSideData* icc = av_frame_get_side_data(&frame, AV_FRAME_DATA_ICC_PROFILE);
    if (icc == nullptr || icc->size == 0)
        return profile;
    profile.bytes.assign(icc->data, icc->data + icc->size);
    if (const AVDictionaryEntry* name = av_dict_get(icc->metadata, "name", nullptr, 0))
        profile.name = name->value;
    return profile;
}

// The encoders that write a frame's profile into the file: PNG's iCCP and
// JPEG's APP2.
bool writesColourProfile(const AVCodec& codec) {
    return codec.id == AV_CODEC_ID_PNG || codec.id == AV_CODEC_ID_MJPEG;
}

std::vector<uint8_t> encodePicture(const PackedPicture& picture, const AVCodec& codec, const std::string& output,
                                   const ColourProfile& profile) {
    const AVPixelFormat packed = picture.bytesPerPixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    CodecHandle encoder(avcodec_alloc_context3(&codec));
    if (!encoder)
        throw std::bad_alloc();
    AVCodecContext& e = *encoder;
    e.width = picture.width;
    e.height = picture.height;
    e.time_base = AVRational{1, 25};
    e.pix_fmt = codec.pix_fmts ? avcodec_find_best_pix_fmt_of_list(codec.pix_fmts, packed, 1, nullptr) : packed;
    if (codec.id == AV_CODEC_ID_MJPEG) {
        // Full-range 4:4:4 at a fine quantiser: the filter's colours, sharp.
        e.pix_fmt = AV_PIX_FMT_YUVJ444P;
        e.color_range = AVCOL_RANGE_JPEG;
        e.flags |= AV_CODEC_FLAG_QSCALE;
        e.global_quality = FF_QP2LAMBDA * 2;
    }
    e.chroma_sample_location = codecChromaSiting(codec.id);
    if (picture.bytesPerPixel == 4 && !hasAlpha(e.pix_fmt))
        warn(output + ": the picture's alpha is left out, since a " + codec.name + " file holds none");
    AVDictionary* settings = nullptr;
    if (codec.id == AV_CODEC_ID_PNG) {
        // zlib's fastest level, each row told as its difference from the one
        // above: at 1080p a half to a fifth of the default's time, for files
        // from a little smaller to half again as large; still lossless.
        e.compression_level = 1;
        av_dict_set(&settings, "pred", "up", 0);
    }
    const int opened = avcodec_open2(&e, &codec, &settings);
    av_dict_free(&settings);
    checkAv(opened, Stage::Encode, output, std::string("the ") + codec.name + " encoder cannot be opened");
    FrameHandle frame = newFrame();
    frame->format = e.pix_fmt;
    frame->width = e.width;
    frame->height = e.height;
    frame->color_range = e.color_range;
    frame->chroma_location = e.chroma_sample_location;
    frame->pts = 0;
    checkAv(av_frame_get_buffer(frame.get(), 0), Stage::Encode, output, "no memory for the picture");
    if (!profile.bytes.empty()) {
        if (!writesColourProfile(codec)) {
            warn(output + ": the picture's colour profile (ICC) is left out, since a " + codec.name +
                 " file holds none here (.png and .jpg keep it)");
        } else {
            AVFrameSideData* icc = av_frame_new_side_data(frame.get(), AV_FRAME_DATA_ICC_PROFILE, profile.bytes.size());
            if (icc == nullptr)
                throw std::bad_alloc();
            std::memcpy(icc->data, profile.bytes.data(), profile.bytes.size());
            if (!profile.name.empty())
                av_dict_set(&icc->metadata, "name", profile.name.c_str(), 0);
        }
    }
    PackedConverter converter;
    converter.fromPacked(picture.pixels.data(), packed, *frame, output.c_str());
    std::vector<uint8_t> bytes;
    PacketHandle packet = newPacket();
    const auto collect = [&] {
        for (;;) {
            const int got = avcodec_receive_packet(&e, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            checkAv(got, Stage::Encode, output, "the picture cannot be encoded");
            bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet.get());
        }
    };
    checkAv(avcodec_send_frame(&e, frame.get()), Stage::Encode, output, "the picture cannot be encoded");
    collect();
    checkAv(avcodec_send_frame(&e, nullptr), Stage::Encode, output, "the picture cannot be encoded");
    collect();
    return bytes;
}

void writeAll(int fd, const std::string& shown, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            throwIfInterrupted();
            continue;
        }
        if (n <= 0)
            failAt(Stage::Output, shown, std::string("cannot be written (") + std::strerror(n < 0 ? errno : EIO) + ")");
        done += size_t(n);
    }
}

// The host program's request for a picture of `width` by `height`, with an
// alpha channel or not.
FilterRequest pictureRequest(const JobOptions& options, const PlacedPicture& placed, int width, int height,
                             bool alpha) {
    FilterRequest request;
    request.hostBuild = options.hostBuild;
    request.keys = formatKeyList(placed.keys);
    request.width = width;
    request.height = height;
    request.bitsPerPixel = alpha ? 32 : 24;
    request.timed = true;
    // A worker filters a whole frame: for one picture, more workers would
    // only be started (under Wine about a millisecond each) and wait.
    request.threads = 1;
    return request;
}

} // namespace

bool isPictureOutput(const std::string& output) {
    const AVOutputFormat* format = av_guess_format(nullptr, output.c_str(), nullptr);
    return format != nullptr && std::strcmp(format->name, "image2") == 0;
}

void runPictureJob(const JobOptions& options) {
    const PlacedPicture placed = placePictureKeys(options.keys, options.pictureTime);
    if (!placed.error.empty())
        failAt(Stage::CommandLine, "", placed.error);
    OutputTarget target(options.output, options.input, options.existing == ExistingOutput::Replace);
    const AVCodec& codec = pictureEncoder(options.output);

    // The host program takes a good part of a second's tenth to start under
    // Wine: it starts as soon as the picture's size and kind are known, from
    // a PNG file's header before anything else is read, or else from the
    // probe, while the picture is opened and decoded here.
    std::unique_ptr<FilterProcess> filter;
    int startedWidth = 0, startedHeight = 0;
    bool startedAlpha = false;
    const auto startFilter = [&](int width, int height, bool alpha) {
        // The picture decoded and packed here, and the host program's frame
        // in and out: refused before any work where even that cannot fit.
        const uint64_t packed = uint64_t(width) * uint64_t(height) * (alpha ? 4 : 3);
        MemoryNeed need;
        need.own = 3 * packed;
        need.host = 2 * packed;
        refuseWhatCannotFit(options.input, need);
        filter = std::make_unique<FilterProcess>(pictureRequest(options, placed, width, height, alpha), options.input);
        startedWidth = width;
        startedHeight = height;
        startedAlpha = alpha;
    };
    PngShape header;
    if (readPngShape(options.input, header))
        startFilter(header.width, header.height, header.alpha);

    InputHandle media = openMedia(options.input, options.sequence);
    const int stream = videoStreamOf(*media, options.input);
    const AVCodecParameters& probe = *media->streams[stream]->codecpar;
    if (!filter && probe.width > 0 && probe.height > 0 && probe.format != AV_PIX_FMT_NONE)
        startFilter(probe.width, probe.height, hasAlpha(AVPixelFormat(probe.format)));

    int orientation = 1;
    bool more = false;
    FrameHandle frame = decodeFirstFrame(*media, stream, options.input, orientation, more);
    if (more)
        warn(options.input + ": holds more than one frame: only its first is written to " + options.output +
             " (a picture); a video's name as the output takes them all");
    const AVChromaLocation siting = streamChromaSiting(probe);
    media.reset();

    PackedPicture picture;
    picture.width = frame->width;
    picture.height = frame->height;
    picture.bytesPerPixel = hasAlpha(AVPixelFormat(frame->format)) ? 4 : 3;
    const AVPixelFormat packed = picture.bytesPerPixel == 4 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    try {
        picture.pixels.resize(size_t(picture.width) * size_t(picture.height) * size_t(picture.bytesPerPixel));
    } catch (const std::bad_alloc&) {
        failAt(Stage::Decode, options.input,
               "a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                   " does not fit in memory");
    }
    const std::string deep = deepInputLine(AVPixelFormat(frame->format), options.dither);
    if (!deep.empty())
        warn(options.input + ": " + deep);
    PackedConverter converter(1, ConversionChoices{siting, options.dither});
    converter.toPacked(*frame, packed, picture.pixels.data(), options.input.c_str());
    const ColourProfile profile = colourProfileOf(*frame);
    frame.reset();

    // A picture unlike what the header or the probe said goes to a host
    // program started for it.
    if (filter && (picture.width != startedWidth || picture.height != startedHeight ||
                   (picture.bytesPerPixel == 4) != startedAlpha))
        filter.reset();
    if (!filter)
        startFilter(picture.width, picture.height, picture.bytesPerPixel == 4);
    filter->send(placed.time, picture.pixels.data());
    filter->finishInput();
    // No picture back: the host program's status and last words tell why.
    if (!filter->receive(picture.pixels.data()))
        filter->failEnded();
    // Encoded while the host program ends under Wine, which takes a while;
    // nothing is written before it has ended well.
    const std::vector<uint8_t> bytes =
        orientation == 1 ? encodePicture(picture, codec, options.output, profile)
                         : encodePicture(orientPicture(picture, orientation), codec, options.output, profile);
    filter->wait();
    throwIfInterrupted();
    writeAll(target.descriptor(), options.output, bytes);
    target.commit();
}
