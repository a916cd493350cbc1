#include "linux/huevideo/output/side_streams.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

extern "C" {
#include <libavcodec/adts_parser.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/job/job_failure.h"

namespace {

std::string streamName(const AVStream& input, int index) {
    const char* kind = av_get_media_type_string(input.codecpar->codec_type);
    // A stream no codec reads (a timecode track) goes by its four letters.
    char tag[AV_FOURCC_MAX_STRING_SIZE] = "";
    const char* codec = input.codecpar->codec_id == AV_CODEC_ID_NONE && input.codecpar->codec_tag != 0
                            ? av_fourcc_make_string(tag, input.codecpar->codec_tag)
                            : avcodec_get_name(input.codecpar->codec_id);
    return "stream " + std::to_string(index) + " (" + (kind ? kind : "data") + ", " + codec + ")";
}

std::string containerName(MediaOutput& output) {
    const std::string& name = output.name();
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string(output.context().oformat->name) : "a " + name.substr(dot) + " file";
}

// The stream's own facts that go with it whatever its codec.
void carryStreamFacts(const AVStream& input, AVStream& output) {
    av_dict_copy(&output.metadata, input.metadata, 0);
    output.disposition = input.disposition;
    for (int i = 0; i < input.nb_side_data; ++i) {
        const AVPacketSideData& side = input.side_data[i];
        uint8_t* copy = av_stream_new_side_data(&output, side.type, side.size);
        if (copy != nullptr)
            std::memcpy(copy, side.data, side.size);
    }
}

// Opens the re-encoding `encoder` and adds its output stream, which takes
// the input stream's facts; the stream's index in the output.
int openEncodedStream(AVCodecContext& encoder, const AVCodec& codec, const AVStream& input, MediaOutput& output,
                      const std::string& subject, const std::string& what) {
    checkAv(avcodec_open2(&encoder, &codec, nullptr), Stage::Encode, subject,
            std::string("the ") + codec.name + " encoder cannot be opened for its " + what);
    AVStream& stream = output.addStream();
    checkAv(avcodec_parameters_from_context(stream.codecpar, &encoder), Stage::Encode, subject,
            "the " + what + (what.back() == 's' ? "'" : "'s") + " parameters cannot be set");
    stream.time_base = encoder.time_base;
    carryStreamFacts(input, stream);
    return stream.index;
}

class CopiedStream : public SideStream {
public:
    CopiedStream(const AVStream& input, MediaOutput& output, const std::string& subject, InputDamage& damage)
        : input_(input), output_(output), damage_(damage) {
        AVStream& stream = output.addStream();
        checkAv(avcodec_parameters_copy(stream.codecpar, input.codecpar), Stage::Mux, subject,
                "a stream cannot be copied");
        stream.codecpar->codec_tag = 0;
        stream.time_base = input.time_base;
        carryStreamFacts(input, stream);
        index_ = stream.index;
        // AAC in ADTS (a transport stream's) has a header a packet each,
        // which tells a damaged one the demuxer did not flag.
        adts_ = input.codecpar->codec_id == AV_CODEC_ID_AAC && input.codecpar->extradata_size == 0;
    }
    // A packet the demuxer flagged damaged is the input's damage, copied
    // as it is where the muxer takes it; one whose bytes the muxer cannot
    // read (a damaged ADTS header that the conversion for .mkv, .mp4 or
    // .mov refuses) is left out, and the rest of the stream still copied.
    void take(AVPacket& packet) override {
        packet.pos = -1;
        const bool flagged = (packet.flags & AV_PKT_FLAG_CORRUPT) != 0 || !headerReads(packet);
        if (flagged)
            ++damage_.badPackets;
        const int written = output_.tryWrite(packet, input_.time_base, index_);
        if (written == AVERROR_INVALIDDATA) {
            if (!flagged)
                ++damage_.badPackets;
            ++damage_.leftOut;
            return;
        }
        output_.check(written, index_);
    }
    void finish() override {}

private:
    bool headerReads(const AVPacket& packet) const {
        if (!adts_)
            return true;
        uint32_t samples = 0;
        uint8_t frames = 0;
        return packet.size >= AV_AAC_ADTS_HEADER_SIZE && av_adts_header_parse(packet.data, &samples, &frames) >= 0;
    }

    const AVStream& input_;
    MediaOutput& output_;
    InputDamage& damage_;
    int index_;
    bool adts_ = false;
};

CodecHandle newEncoder(const AVCodec* codec) {
    CodecHandle encoder(avcodec_alloc_context3(codec));
    if (!encoder)
        throw std::bad_alloc();
    return encoder;
}

int bestSampleRate(const AVCodec& codec, int wanted) {
    if (codec.supported_samplerates == nullptr)
        return wanted;
    int best = 0;
    for (const int* rate = codec.supported_samplerates; *rate != 0; ++rate) {
        if (*rate == wanted)
            return wanted;
        // The nearest rate at or above the input's keeps every frequency it has.
        if (best == 0 || (*rate >= wanted && (best < wanted || *rate < best)) || (best<wanted&& * rate> best))
            best = *rate;
    }
    return best;
}

bool encoderOpensWith(const AVCodec& codec, const AVChannelLayout& layout, AVSampleFormat format, int rate) {
    CodecHandle trial = newEncoder(&codec);
    trial->sample_fmt = format;
    trial->sample_rate = rate;
    trial->time_base = AVRational{1, rate};
    if (av_channel_layout_copy(&trial->ch_layout, &layout) < 0)
        return false;
    return avcodec_open2(trial.get(), &codec, nullptr) >= 0;
}

int sharedChannels(const AVChannelLayout& a, const AVChannelLayout& b) {
    int shared = 0;
    for (int i = 0; i < a.nb_channels; ++i)
        if (av_channel_layout_index_from_channel(&b, av_channel_layout_channel_from_index(&a, i)) >= 0)
            ++shared;
    return shared;
}

} // namespace

AVChannelLayout soundLayoutFor(const AVCodec& codec, const AVChannelLayout& input, AVSampleFormat format,
                               int sampleRate) {
    AVChannelLayout in = {};
    av_channel_layout_copy(&in, &input);
    if (in.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, in.nb_channels);
    std::vector<AVChannelLayout> candidates;
    if (codec.ch_layouts != nullptr) {
        for (const AVChannelLayout* l = codec.ch_layouts; l->nb_channels != 0; ++l)
            candidates.push_back(*l);
    } else {
        void* at = nullptr;
        while (const AVChannelLayout* l = av_channel_layout_standard(&at))
            candidates.push_back(*l);
    }
    const auto takes = [&](const AVChannelLayout& l) {
        if (codec.ch_layouts != nullptr) {
            for (const AVChannelLayout& c : candidates)
                if (av_channel_layout_compare(&c, &l) == 0)
                    return true;
            return false;
        }
        return encoderOpensWith(codec, l, format, sampleRate);
    };
    if (takes(in))
        return in;
    // As many channels first, then the most of the input's, then no more
    // channels than it has, then the most.
    const auto rank = [&in](const AVChannelLayout& l) {
        return std::make_tuple(l.nb_channels == in.nb_channels, sharedChannels(in, l), l.nb_channels <= in.nb_channels,
                               l.nb_channels);
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const AVChannelLayout& a, const AVChannelLayout& b) { return rank(a) > rank(b); });
    for (const AVChannelLayout& l : candidates)
        if (l.nb_channels > 0 && takes(l)) {
            av_channel_layout_uninit(&in);
            AVChannelLayout chosen = {};
            av_channel_layout_copy(&chosen, &l);
            return chosen;
        }
    av_channel_layout_uninit(&in);
    return AV_CHANNEL_LAYOUT_STEREO;
}

namespace {

class ReencodedAudio : public SideStream {
public:
    ReencodedAudio(const AVStream& input, const AVCodec& codec, MediaOutput& output, const std::string& subject,
                   InputDamage& damage)
        : input_(input), output_(output), subject_(subject), damage_(damage), decoder_(openDecoder(input, subject)),
          encoder_(newEncoder(&codec)), frame_(newFrame()), packet_(newPacket()) {
        AVCodecContext& e = *encoder_;
        e.sample_fmt = codec.sample_fmts ? codec.sample_fmts[0] : decoder_->sample_fmt;
        e.sample_rate = bestSampleRate(codec, decoder_->sample_rate);
        e.ch_layout = soundLayoutFor(codec, decoder_->ch_layout, e.sample_fmt, e.sample_rate);
        char from[64] = "", to[64] = "";
        av_channel_layout_describe(&decoder_->ch_layout, from, sizeof from);
        av_channel_layout_describe(&e.ch_layout, to, sizeof to);
        if (std::strcmp(from, to) != 0)
            layoutChange_ = std::string(" (") + from + " as " + to + ")";
        e.time_base = AVRational{1, e.sample_rate};
        if (output.context().oformat->flags & AVFMT_GLOBALHEADER)
            e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        index_ = openEncodedStream(e, codec, input, output, subject, "sound");
        SwrContext* resampler = nullptr;
        AVChannelLayout inLayout;
        av_channel_layout_copy(&inLayout, &decoder_->ch_layout);
        if (inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, inLayout.nb_channels);
        checkAv(swr_alloc_set_opts2(&resampler, &e.ch_layout, e.sample_fmt, e.sample_rate, &inLayout,
                                    decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr),
                Stage::Encode, subject, "the sound cannot be resampled");
        av_channel_layout_uninit(&inLayout);
        resampler_.reset(resampler);
        checkAv(swr_init(resampler), Stage::Encode, subject, "the sound cannot be resampled");
        fifo_ = av_audio_fifo_alloc(e.sample_fmt, e.ch_layout.nb_channels, 4096);
        if (fifo_ == nullptr)
            throw std::bad_alloc();
    }
    ~ReencodedAudio() override { av_audio_fifo_free(fifo_); }

    // What became of the channels, for the line that tells of the
    // re-encoding (empty when the layout is kept).
    const std::string& layoutChange() const { return layoutChange_; }

    void take(AVPacket& packet) override {
        decodePacket(
            *decoder_, &packet, *frame_, [this](AVFrame& f) { resample(&f); }, subject_, &damage_, &ledger_);
    }

    void finish() override {
        decodePacket(
            *decoder_, nullptr, *frame_, [this](AVFrame& f) { resample(&f); }, subject_, &damage_, &ledger_);
        resample(nullptr);
        drain(true);
        encode(nullptr);
    }

private:
    void resample(AVFrame* decoded) {
        if (decoded != nullptr && nextPts_ == AV_NOPTS_VALUE) {
            // The sound starts where the input's did.
            const int64_t pts = decoded->best_effort_timestamp;
            nextPts_ = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, input_.time_base, encoder_->time_base);
        }
        const int room = swr_get_out_samples(resampler_.get(), decoded ? decoded->nb_samples : 0);
        if (room <= 0)
            return;
        uint8_t** planes = nullptr;
        checkAv(av_samples_alloc_array_and_samples(&planes, nullptr, encoder_->ch_layout.nb_channels, room,
                                                   encoder_->sample_fmt, 0),
                Stage::Encode, subject_, "no memory for the sound");
        const int made = swr_convert(resampler_.get(), planes, room,
                                     decoded ? const_cast<const uint8_t**>(decoded->extended_data) : nullptr,
                                     decoded ? decoded->nb_samples : 0);
        if (made > 0)
            av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), made);
        av_freep(&planes[0]);
        av_freep(&planes);
        checkAv(made, Stage::Encode, subject_, "the sound cannot be resampled");
        drain(false);
    }

    void drain(bool all) {
        const int size = encoder_->frame_size > 0 ? encoder_->frame_size : 1024;
        while (av_audio_fifo_size(fifo_) >= size || (all && av_audio_fifo_size(fifo_) > 0)) {
            const int samples = std::min(size, av_audio_fifo_size(fifo_));
            FrameHandle frame = newFrame();
            frame->nb_samples = samples;
            frame->format = encoder_->sample_fmt;
            frame->sample_rate = encoder_->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
            checkAv(av_frame_get_buffer(frame.get(), 0), Stage::Encode, subject_, "no memory for the sound");
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), samples);
            frame->pts = nextPts_;
            nextPts_ += samples;
            encode(frame.get());
        }
    }

    void encode(AVFrame* frame) {
        checkAv(avcodec_send_frame(encoder_.get(), frame), Stage::Encode, subject_, "the sound cannot be encoded");
        for (;;) {
            const int got = avcodec_receive_packet(encoder_.get(), packet_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            checkAv(got, Stage::Encode, subject_, "the sound cannot be encoded");
            output_.write(*packet_, encoder_->time_base, index_);
        }
    }

    const AVStream& input_;
    MediaOutput& output_;
    std::string subject_;
    InputDamage& damage_;
    PacketLedger ledger_;
    CodecHandle decoder_, encoder_;
    ResampleHandle resampler_;
    AVAudioFifo* fifo_ = nullptr;
    FrameHandle frame_;
    PacketHandle packet_;
    int index_ = 0;
    int64_t nextPts_ = AV_NOPTS_VALUE;
    std::string layoutChange_;
};

bool isTextSubtitle(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d != nullptr && (d->props & AV_CODEC_PROP_TEXT_SUB) != 0;
}

class ReencodedSubtitles : public SideStream {
public:
    ReencodedSubtitles(const AVStream& input, const AVCodec& codec, MediaOutput& output, const std::string& subject,
                       InputDamage& damage)
        : output_(output), subject_(subject), damage_(damage), decoder_(openDecoder(input, subject)),
          encoder_(newEncoder(&codec)), packet_(newPacket()) {
        AVCodecContext& e = *encoder_;
        e.time_base = AVRational{1, 1000};
        if (decoder_->subtitle_header != nullptr) {
            e.subtitle_header = static_cast<uint8_t*>(av_mallocz(size_t(decoder_->subtitle_header_size) + 1));
            if (e.subtitle_header == nullptr)
                throw std::bad_alloc();
            std::memcpy(e.subtitle_header, decoder_->subtitle_header, size_t(decoder_->subtitle_header_size));
            e.subtitle_header_size = decoder_->subtitle_header_size;
        }
        index_ = openEncodedStream(e, codec, input, output, subject, "subtitles");
    }

    void take(AVPacket& packet) override {
        AVSubtitle subtitle = {};
        int got = 0;
        if (avcodec_decode_subtitle2(decoder_.get(), &subtitle, &got, &packet) < 0) {
            ++damage_.badPackets;
            return;
        }
        if (!got)
            return;
        if (subtitle.pts == AV_NOPTS_VALUE) {
            avsubtitle_free(&subtitle);
            return;
        }
        // The encoders take the start in the subtitle's pts and the times
        // relative to it.
        subtitle.pts += av_rescale_q(subtitle.start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q);
        subtitle.end_display_time -= subtitle.start_display_time;
        subtitle.start_display_time = 0;
        uint8_t buffer[1 << 16];
        const int size = avcodec_encode_subtitle(encoder_.get(), buffer, sizeof buffer, &subtitle);
        const int64_t pts = subtitle.pts;
        const uint32_t shown = subtitle.end_display_time;
        avsubtitle_free(&subtitle);
        checkAv(size, Stage::Encode, subject_, "a subtitle cannot be encoded");
        checkAv(av_new_packet(packet_.get(), size), Stage::Encode, subject_, "no memory for a subtitle");
        std::memcpy(packet_->data, buffer, size_t(size));
        packet_->pts = packet_->dts = av_rescale_q(pts, AV_TIME_BASE_Q, encoder_->time_base);
        packet_->duration = shown;
        output_.write(*packet_, encoder_->time_base, index_);
    }
    void finish() override {}

private:
    MediaOutput& output_;
    std::string subject_;
    InputDamage& damage_;
    CodecHandle decoder_, encoder_;
    PacketHandle packet_;
    int index_ = 0;
};

// The container's own codec for a kind of stream, if an encoder for it is
// here; for subtitles, else the first text format the container takes.
const AVCodec* containerEncoder(const AVOutputFormat& format, AVMediaType type) {
    AVCodecID id = AV_CODEC_ID_NONE;
    if (type == AVMEDIA_TYPE_AUDIO)
        id = format.audio_codec;
    else if (type == AVMEDIA_TYPE_SUBTITLE)
        id = format.subtitle_codec;
    if (id == AV_CODEC_ID_NONE && type == AVMEDIA_TYPE_SUBTITLE) {
        for (AVCodecID text : {AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_ASS, AV_CODEC_ID_SUBRIP, AV_CODEC_ID_WEBVTT})
            if (avformat_query_codec(&format, text, FF_COMPLIANCE_NORMAL) == 1) {
                id = text;
                break;
            }
    }
    return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

bool isMatroska(const AVOutputFormat& format) {
    return std::strcmp(format.name, "matroska") == 0;
}

bool isQuickTime(const AVOutputFormat& format) {
    for (const char* name : {"mov", "mp4", "ipod", "ismv", "3gp", "3g2", "f4v", "psp"})
        if (std::strcmp(format.name, name) == 0)
            return true;
    return false;
}

// An attached file (a font for the subtitles, a cover) has no packets: its
// bytes are the stream's extradata, which Matroska writes as an attachment.
std::unique_ptr<SideStream> planAttachment(const AVStream& input, const std::string& name, const std::string& subject,
                                           MediaOutput& output, std::string& say) {
    if (!isMatroska(*output.context().oformat)) {
        say = name + ": left out, since " + containerName(output) + " holds no attached files (.mkv does)";
        return nullptr;
    }
    AVStream& stream = output.addStream();
    checkAv(avcodec_parameters_copy(stream.codecpar, input.codecpar), Stage::Mux, subject,
            "an attachment cannot be copied");
    stream.codecpar->codec_tag = 0;
    carryStreamFacts(input, stream);
    say.clear();
    return nullptr;
}

// A QuickTime timecode track: a data stream whose one packet holds the
// first frame's timecode, which the demuxer also gives as its tag.
bool isTimecodeTrack(const AVStream& input) {
    return input.codecpar->codec_type == AVMEDIA_TYPE_DATA &&
           (input.codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd') ||
            (input.codecpar->codec_id == AV_CODEC_ID_NONE && av_dict_get(input.metadata, "timecode", nullptr, 0)));
}

AVStream* firstVideoStream(AVFormatContext& output) {
    for (unsigned i = 0; i < output.nb_streams; ++i)
        if (output.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return output.streams[i];
    return nullptr;
}

// The QuickTime muxers make a timecode track anew from the video's
// timecode tag; elsewhere the tag is what can be kept.
std::unique_ptr<SideStream> planTimecode(const AVStream& input, const std::string& name, MediaOutput& output,
                                         std::string& say) {
    const AVDictionaryEntry* timecode = av_dict_get(input.metadata, "timecode", nullptr, 0);
    AVStream* video = firstVideoStream(output.context());
    if (timecode == nullptr || video == nullptr) {
        say = name + ": left out, since its timecode cannot be read";
        return nullptr;
    }
    if (av_dict_get(video->metadata, "timecode", nullptr, 0) == nullptr)
        av_dict_set(&video->metadata, "timecode", timecode->value, 0);
    if (isQuickTime(*output.context().oformat)) {
        say.clear();
    } else {
        say = name + ": its timecode " + timecode->value + " kept as the video's timecode tag, since " +
              containerName(output) + " has no timecode track";
    }
    return nullptr;
}

// The status of a header written into memory for `params` alone, at the
// compliance `strict`: what copying the stream would meet.
int trialHeader(const AVOutputFormat& format, const AVCodecParameters& params, AVRational timeBase, int strict) {
    AVFormatContext* trial = nullptr;
    int status = avformat_alloc_output_context2(&trial, &format, nullptr, nullptr);
    if (status < 0)
        return status;
    trial->strict_std_compliance = strict;
    AVStream* stream = avformat_new_stream(trial, nullptr);
    if (stream == nullptr || (format.flags & AVFMT_NOFILE) != 0) {
        avformat_free_context(trial);
        return 0;
    }
    status = avcodec_parameters_copy(stream->codecpar, &params);
    stream->codecpar->codec_tag = 0;
    stream->time_base = timeBase;
    if (status >= 0)
        status = avio_open_dyn_buf(&trial->pb);
    if (status >= 0) {
        status = avformat_write_header(trial, nullptr);
        uint8_t* bytes = nullptr;
        avio_close_dyn_buf(trial->pb, &bytes);
        av_free(bytes);
        trial->pb = nullptr;
    }
    avformat_free_context(trial);
    return status;
}

bool isTransportStream(const AVOutputFormat& format) {
    return std::strcmp(format.name, "mpegts") == 0;
}

// Whether `format` takes `codec` (1), not (0), or cannot say (< 0). The
// transport stream's muxer has no table and writes a codec it has no
// stream type for as private data that no reader takes for what it was:
// its own list is here.
int containerTakesCodec(const AVOutputFormat& format, AVCodecID codec) {
    if (!isTransportStream(format))
        return avformat_query_codec(&format, codec, FF_COMPLIANCE_NORMAL);
    for (AVCodecID carried :
         {AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,       AV_CODEC_ID_AAC,          AV_CODEC_ID_AAC_LATM,
          AV_CODEC_ID_AC3,       AV_CODEC_ID_EAC3,      AV_CODEC_ID_DTS,          AV_CODEC_ID_TRUEHD,
          AV_CODEC_ID_OPUS,      AV_CODEC_ID_S302M,     AV_CODEC_ID_DVB_SUBTITLE, AV_CODEC_ID_DVB_TELETEXT,
          AV_CODEC_ID_SMPTE_KLV, AV_CODEC_ID_TIMED_ID3, AV_CODEC_ID_MPEG1VIDEO,   AV_CODEC_ID_MPEG2VIDEO,
          AV_CODEC_ID_MPEG4,     AV_CODEC_ID_H264,      AV_CODEC_ID_HEVC,         AV_CODEC_ID_CAVS,
          AV_CODEC_ID_DIRAC,     AV_CODEC_ID_VC1})
        if (codec == carried)
            return 1;
    return 0;
}

// A cover picture (an MP4's covr, an attached picture): its one packet is
// the picture. Matroska holds it as an image attachment named cover.*,
// which its demuxer gives back as the cover; MP4 as a cover picture, which
// the QuickTime muxer of this ffmpeg writes only in .mp4.
std::unique_ptr<SideStream> planCover(const AVStream& input, const std::string& name, const std::string& subject,
                                      MediaOutput& output, InputDamage& damage, std::string& say) {
    const AVOutputFormat& format = *output.context().oformat;
    const AVCodecID codec = input.codecpar->codec_id;
    const bool picture = codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG;
    const AVPacket& bytes = input.attached_pic;
    say.clear();
    if (isMatroska(format) && picture && bytes.size > 0) {
        AVStream& stream = output.addStream();
        stream.codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        stream.codecpar->codec_id = codec == AV_CODEC_ID_PNG ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
        stream.codecpar->extradata =
            static_cast<uint8_t*>(av_mallocz(size_t(bytes.size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (stream.codecpar->extradata == nullptr)
            throw std::bad_alloc();
        std::memcpy(stream.codecpar->extradata, bytes.data, size_t(bytes.size));
        stream.codecpar->extradata_size = bytes.size;
        av_dict_copy(&stream.metadata, input.metadata, 0);
        av_dict_set(&stream.metadata, "filename", codec == AV_CODEC_ID_PNG ? "cover.png" : "cover.jpg", 0);
        av_dict_set(&stream.metadata, "mimetype", codec == AV_CODEC_ID_PNG ? "image/png" : "image/jpeg", 0);
        return nullptr;
    }
    for (const char* kind : {"mp4", "ipod"})
        if (std::strcmp(format.name, kind) == 0 && picture)
            return std::make_unique<CopiedStream>(input, output, subject, damage);
    say = name + ": the cover picture, left out, since " + containerName(output) +
          " holds no cover picture here (.mkv and .mp4 do)";
    return nullptr;
}

// The muxers that write a file's chapters.
bool keepsChapters(const AVOutputFormat& format) {
    for (const char* name :
         {"matroska", "webm", "mov", "mp4", "ipod", "ismv", "3gp", "3g2", "f4v", "psp", "ogg", "opus", "ffmetadata"})
        if (std::strcmp(format.name, name) == 0)
            return true;
    return false;
}

// QuickTime's chapter track: text whose samples are the chapters' titles,
// which the demuxer reads as the file's chapters and gives as a data
// stream of no codec.
bool isChapterTrack(const AVStream& input) {
    return input.codecpar->codec_type == AVMEDIA_TYPE_DATA && input.codecpar->codec_id == AV_CODEC_ID_BIN_DATA &&
           input.codecpar->codec_tag == MKTAG('t', 'e', 'x', 't');
}

} // namespace

std::string programmesLine(unsigned programmes, const std::string& subject, int filtered) {
    if (programmes < 2)
        return "";
    return subject + ": its " + std::to_string(programmes) + " programmes become one, stream " +
           std::to_string(filtered) + " filtered and the other streams each kept or told of";
}

std::string chaptersLine(unsigned chapters, const std::string& subject, MediaOutput& output) {
    if (chapters == 0 || keepsChapters(*output.context().oformat))
        return "";
    return subject + ": its " + std::to_string(chapters) + " chapter" + (chapters == 1 ? "" : "s") +
           " left out, since " + containerName(output) + " holds no chapters (.mkv, .mp4 and .mov do)";
}

std::unique_ptr<SideStream> planSideStream(const AVStream& input, int index, const std::string& subject,
                                           MediaOutput& output, InputDamage& damage, std::string& say, int filtered) {
    const AVOutputFormat& format = *output.context().oformat;
    const AVCodecParameters& params = *input.codecpar;
    const std::string name = subject + ": " + streamName(input, index);
    if (params.codec_type == AVMEDIA_TYPE_ATTACHMENT)
        return planAttachment(input, name, subject, output, say);
    if (isTimecodeTrack(input))
        return planTimecode(input, name, output, say);
    if (input.disposition & AV_DISPOSITION_ATTACHED_PIC)
        return planCover(input, name, subject, output, damage, say);
    // Its chapters go over as the file's own (or are told of as such).
    if (isChapterTrack(input)) {
        say = keepsChapters(format) ? name + ": the chapter track, kept as the output's chapters" : "";
        return nullptr;
    }
    // A transport stream holds DVB's bitmaps and teletext only: text
    // subtitles would become a data stream no player reads.
    if (isTransportStream(format) && params.codec_type == AVMEDIA_TYPE_SUBTITLE && isTextSubtitle(params.codec_id)) {
        say = name + ": left out, since " + containerName(output) +
              " holds no text subtitles (only DVB bitmaps and teletext; .mkv and .mp4 hold them)";
        return nullptr;
    }
    int takes = containerTakesCodec(format, params.codec_id);
    // A codec the container's table lists may still be refused by its
    // header (FLAC in .mov) or taken only as an experiment (FLAC in .mp4,
    // which ffmpeg 6 takes as it is).
    bool experimental = false;
    if (takes == 1 && (params.codec_type == AVMEDIA_TYPE_AUDIO || params.codec_type == AVMEDIA_TYPE_SUBTITLE)) {
        const int normal = trialHeader(format, params, input.time_base, FF_COMPLIANCE_NORMAL);
        if (normal == AVERROR_EXPERIMENTAL &&
            trialHeader(format, params, input.time_base, FF_COMPLIANCE_EXPERIMENTAL) >= 0)
            experimental = true;
        else if (normal < 0)
            takes = 0;
    }
    // A container without a table of the codecs it takes is asked by a
    // header of its own: a GIF holds its picture alone, and sound tried in
    // it would make the output's header fail.
    if (takes < 0 && params.codec_type != AVMEDIA_TYPE_UNKNOWN &&
        trialHeader(format, params, input.time_base, FF_COMPLIANCE_NORMAL) < 0)
        takes = 0;
    // A container that cannot say (no codec table) and whose header took the
    // stream alone is tried as it is; the output's header then says whether
    // it holds the stream beside the others.
    if (takes == 1 || (takes < 0 && params.codec_type != AVMEDIA_TYPE_UNKNOWN)) {
        say.clear();
        // One video stream is filtered: another goes over as it was.
        if (params.codec_type == AVMEDIA_TYPE_VIDEO)
            say = name + ": copied as it is, not filtered (the job filters one video stream" +
                  (filtered >= 0 ? ", stream " + std::to_string(filtered) : std::string()) + ")";
        if (experimental) {
            output.context().strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            say = name + ": copied as it is, though " + containerName(output) +
                  " holds it only as an experiment in this ffmpeg (ffmpeg 6 writes it so; some players do not read it)";
        }
        return std::make_unique<CopiedStream>(input, output, subject, damage);
    }
    const AVCodec* encoder = containerEncoder(format, params.codec_type);
    if (encoder != nullptr && params.codec_type == AVMEDIA_TYPE_AUDIO) {
        auto sound = std::make_unique<ReencodedAudio>(input, *encoder, output, subject, damage);
        say = name + ": re-encoded as " + encoder->name + sound->layoutChange() + ", since " + containerName(output) +
              " cannot hold it as it is";
        return sound;
    }
    if (encoder != nullptr && params.codec_type == AVMEDIA_TYPE_SUBTITLE && isTextSubtitle(params.codec_id) &&
        isTextSubtitle(encoder->id)) {
        say =
            name + ": re-encoded as " + encoder->name + ", since " + containerName(output) + " cannot hold it as it is";
        return std::make_unique<ReencodedSubtitles>(input, *encoder, output, subject, damage);
    }
    say = name + ": left out, since " + containerName(output) + " cannot hold it";
    return nullptr;
}
