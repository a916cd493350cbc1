#include "linux/huevideo/input/media_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/stat.h>

#include "linux/huevideo/input/file_url.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"

bool namesSequence(const std::string& path) {
    if (path == "-")
        return false;
    if (path.find_first_of("*?[") != std::string::npos)
        return true;
    for (size_t at = path.find('%'); at != std::string::npos; at = path.find('%', at + 1)) {
        // (%% is a % of the name itself)
        if (at + 1 < path.size() && path[at + 1] == '%') {
            ++at;
            continue;
        }
        size_t digits = at + 1;
        while (digits < path.size() && path[digits] >= '0' && path[digits] <= '9')
            ++digits;
        if (digits < path.size() && path[digits] == 'd')
            return true;
    }
    return false;
}

InputHandle openMedia(const std::string& path, bool sequence) {
    sequence = sequence && namesSequence(path);
    // A name like shot%03d.png or shots/*.png that is no file is most
    // likely a sequence of pictures (which a picture's demuxer would take
    // for one file to be read later, and fail on then).
    struct stat info = {};
    if (!sequence && path != "-" && stat(path.c_str(), &info) != 0) {
        const int error = errno;
        const bool pattern = path.find_first_of("%*?[") != std::string::npos;
        failAt(Stage::Demux, path,
               std::string("not a file ffmpeg can read (") + std::strerror(error) + ")" +
                   (pattern ? "; a numbered sequence of pictures or a glob is read with --sequence" : ""));
    }
    AVFormatContext* media = avformat_alloc_context();
    if (media == nullptr)
        throw std::bad_alloc();
    media->interrupt_callback = interruptCallback();
    AVDictionary* options = nullptr;
    const AVInputFormat* format = nullptr;
    std::string url = inputUrl(path);
    if (sequence) {
        format = av_find_input_format("image2");
        const bool glob = path.find_first_of("*?[") != std::string::npos;
        av_dict_set(&options, "pattern_type", glob ? "glob" : "sequence", 0);
        // (a glob is matched on the name itself)
        if (glob)
            url = path;
    } else {
        literalNameOptions(&options);
    }
    const int opened = avformat_open_input(&media, url.c_str(), format, &options);
    av_dict_free(&options);
    if (sequence && opened == AVERROR(ENOENT))
        failAt(Stage::Demux, path,
               "no picture of the sequence is there (numbered from 0 to 4 on, or matching the glob)");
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

// VP8 and VP9 carry alpha beside the picture (Matroska's block additions),
// which only libvpx's decoders read.
const AVCodec* decoderFor(const AVStream& stream) {
    const AVCodecID id = stream.codecpar->codec_id;
    const AVDictionaryEntry* alpha = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
    if (alpha != nullptr && std::string(alpha->value) == "1") {
        const AVCodec* libvpx = id == AV_CODEC_ID_VP9   ? avcodec_find_decoder_by_name("libvpx-vp9")
                                : id == AV_CODEC_ID_VP8 ? avcodec_find_decoder_by_name("libvpx")
                                                        : nullptr;
        if (libvpx != nullptr)
            return libvpx;
    }
    return avcodec_find_decoder(id);
}

CodecHandle openDecoder(const AVStream& stream, const std::string& subject) {
    const AVCodec* codec = decoderFor(stream);
    if (codec == nullptr)
        failAt(Stage::Decode, subject, std::string("no decoder for ") + avcodec_get_name(stream.codecpar->codec_id));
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

namespace {

// The packet whose outcome (a frame or a failure) comes next: with frame
// threads the oldest of those in flight (at most one a thread), else the
// one just fed. Whether it was counted already as flagged.
bool settleNext(const AVCodecContext& decoder, PacketLedger& ledger) {
    const bool frameThreads = (decoder.active_thread_type & FF_THREAD_FRAME) != 0;
    const uint64_t inFlight = frameThreads ? uint64_t(std::max(1, decoder.thread_count)) : 1;
    // A packet that gave nothing (a frame before the first key frame) is
    // passed over once more have gone in than can be in flight.
    if (ledger.fed > ledger.settled + inFlight)
        ledger.settled = ledger.fed - inFlight;
    const uint64_t number = ledger.settled;
    if (ledger.settled < ledger.fed)
        ++ledger.settled;
    while (!ledger.flagged.empty() && ledger.flagged.front() < number)
        ledger.flagged.pop_front();
    if (!ledger.flagged.empty() && ledger.flagged.front() == number) {
        ledger.flagged.pop_front();
        return true;
    }
    return false;
}

void countFailure(const AVCodecContext& decoder, InputDamage& damage, PacketLedger& ledger) {
    if (!settleNext(decoder, ledger))
        ++damage.badPackets;
}

} // namespace

void decodePacket(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame,
                  const std::function<void(AVFrame&)>& take, const std::string& subject, InputDamage* damage,
                  PacketLedger* ledger) {
    PacketLedger ownLedger;
    if (ledger == nullptr)
        ledger = &ownLedger;
    // Packets the demuxer marks to be dropped after decoding (before an
    // edit list's start) give no frame and are not in the ledger.
    const bool numbered = packet != nullptr && !(packet->flags & AV_PKT_FLAG_DISCARD);
    if (damage != nullptr && packet != nullptr && (packet->flags & AV_PKT_FLAG_CORRUPT)) {
        ++damage->badPackets;
        if (numbered)
            ledger->flagged.push_back(ledger->fed);
    }
    if (numbered)
        ++ledger->fed;
    const int sent = avcodec_send_packet(&decoder, packet);
    if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR(EAGAIN)) {
        if (damage == nullptr || sent == AVERROR(ENOMEM))
            checkAv(sent, Stage::Decode, subject, "a packet cannot be decoded");
        countFailure(decoder, *damage, *ledger);
    }
    for (int failedInARow = 0;;) {
        const int got = avcodec_receive_frame(&decoder, &frame);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        if (got < 0) {
            if (damage == nullptr || got == AVERROR(ENOMEM))
                checkAv(got, Stage::Decode, subject, "a frame cannot be decoded");
            // A threaded decoder tells a packet's failure here and the frames
            // after it still come; one that fails again and again is left
            // for the next packet.
            countFailure(decoder, *damage, *ledger);
            if (++failedInARow == 64)
                return;
            continue;
        }
        failedInARow = 0;
        if (decoder.active_thread_type & FF_THREAD_FRAME)
            settleNext(decoder, *ledger);
        if (damage != nullptr && (frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT)))
            ++damage->badFrames;
        take(frame);
        av_frame_unref(&frame);
    }
}

bool readPacket(AVFormatContext& media, AVPacket& packet, const std::string& path, InputDamage* damage) {
    throwIfInterrupted();
    const int read = av_read_frame(&media, &packet);
    if (read == AVERROR_EOF)
        return false;
    if (read < 0 && damage != nullptr && read != AVERROR(ENOMEM) && read != AVERROR_EXIT) {
        damage->readStopped = true;
        damage->readError = avErrorText(read);
        return false;
    }
    checkAv(read, Stage::Demux, path, "a packet cannot be read");
    return true;
}
