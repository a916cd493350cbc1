#include "linux/huevideo/media_input.h"

#include <algorithm>
#include <thread>

#include "linux/huevideo/file_url.h"
#include "linux/huevideo/interrupt.h"
#include "linux/huevideo/job_failure.h"

InputHandle openMedia(const std::string& path) {
    AVFormatContext* media = avformat_alloc_context();
    if (media == nullptr)
        throw std::bad_alloc();
    media->interrupt_callback = interruptCallback();
    AVDictionary* options = nullptr;
    literalNameOptions(&options);
    const int opened = avformat_open_input(&media, inputUrl(path).c_str(), nullptr, &options);
    av_dict_free(&options);
    checkAv(opened, Stage::Demux, path, "not a file ffmpeg can read");
    InputHandle handle(media);
    checkAv(avformat_find_stream_info(media, nullptr), Stage::Demux, path, "its streams cannot be read");
    return handle;
}

int videoStreamOf(AVFormatContext& media, const std::string& path) {
    for (unsigned i = 0; i < media.nb_streams; ++i)
        if (media.streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
            media.streams[i]->discard = AVDISCARD_ALL;
    const int found = av_find_best_stream(&media, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    for (unsigned i = 0; i < media.nb_streams; ++i)
        media.streams[i]->discard = AVDISCARD_DEFAULT;
    if (found < 0 || (media.streams[found]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        failAt(Stage::Demux, path, "has no video stream");
    return found;
}

CodecHandle openDecoder(const AVStream& stream, const std::string& subject) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr)
        failAt(Stage::Decode, subject,
               std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
    CodecHandle decoder(avcodec_alloc_context3(codec));
    if (!decoder)
        throw std::bad_alloc();
    checkAv(avcodec_parameters_to_context(decoder.get(), stream.codecpar), Stage::Decode, subject,
            "the stream's parameters are not usable");
    decoder->pkt_timebase = stream.time_base;
    decoder->thread_count = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    checkAv(avcodec_open2(decoder.get(), codec, nullptr), Stage::Decode, subject,
            std::string("the ") + codec->name + " decoder cannot be opened");
    return decoder;
}

void decodePacket(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame,
                  const std::function<void(AVFrame&)>& take, const std::string& subject) {
    int sent = avcodec_send_packet(&decoder, packet);
    if (sent < 0 && sent != AVERROR_EOF)
        checkAv(sent, Stage::Decode, subject, "a packet cannot be decoded");
    for (;;) {
        const int got = avcodec_receive_frame(&decoder, &frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        checkAv(got, Stage::Decode, subject, "a frame cannot be decoded");
        take(frame);
        av_frame_unref(&frame);
    }
}

bool readPacket(AVFormatContext& media, AVPacket& packet, const std::string& path) {
    throwIfInterrupted();
    const int read = av_read_frame(&media, &packet);
    if (read == AVERROR_EOF)
        return false;
    checkAv(read, Stage::Demux, path, "a packet cannot be read");
    return true;
}

uint64_t countDecodedFrames(const std::string& path, int stream, const std::function<void(const AVFrame&)>& each) {
    InputHandle media = openMedia(path);
    for (unsigned i = 0; i < media->nb_streams; ++i)
        media->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    CodecHandle decoder = openDecoder(*media->streams[stream], path);
    PacketHandle packet = newPacket();
    FrameHandle frame = newFrame();
    uint64_t frames = 0;
    const auto count = [&frames, &each](AVFrame& f) {
        ++frames;
        if (each)
            each(f);
    };
    while (readPacket(*media, *packet, path)) {
        if (packet->stream_index == stream)
            decodePacket(*decoder, packet.get(), *frame, count, path);
        av_packet_unref(packet.get());
    }
    decodePacket(*decoder, nullptr, *frame, count, path);
    return frames;
}
