#include "linux/huevideo/input/played_frames.h"

#include <sys/stat.h>

#include "linux/huevideo/input/frame_clock.h"
#include "linux/huevideo/job/job_failure.h"

namespace {

// Ends the decoding loop once the frames asked for are in.
struct Enough {};

} // namespace

PlayedFrames countPlayedFrames(const std::string& path, int stream, uint64_t last, bool timed, const std::string& why,
                               bool sequence) {
    sequence = sequence && namesSequence(path);
    struct stat info = {};
    if (!sequence && stat(path.c_str(), &info) != 0)
        openMedia(path); // (which tells why)
    if (!sequence && !S_ISREG(info.st_mode))
        failAt(Stage::Demux, path,
               why + ", which takes a reading of its own first, and a pipe can be read only once: give a file");
    InputHandle media = openMedia(path, sequence);
    for (unsigned i = 0; i < media->nb_streams; ++i)
        media->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream& video = *media->streams[stream];
    CodecHandle decoder = openDecoder(video, path);
    // The pixels are not looked at: what only they need may go.
    decoder->skip_loop_filter = AVDISCARD_ALL;
    PlayedFrames played;
    PacketLedger ledger;
    FrameClock clock(video.time_base);
    PacketHandle packet = newPacket();
    FrameHandle frame = newFrame();
    const auto count = [&](AVFrame& f) {
        if (timed) {
            clock.place(f.best_effort_timestamp, f.pkt_duration);
            uint32_t time = 0;
            played.timesCounted = played.timesCounted && clock.milliseconds(time);
            if (played.timesCounted)
                played.times.push_back(time);
        }
        if (played.frames++ == last)
            throw Enough{};
    };
    try {
        while (readPacket(*media, *packet, path, &played.damage)) {
            if (packet->stream_index == stream)
                decodePacket(*decoder, packet.get(), *frame, count, path, &played.damage, &ledger);
            av_packet_unref(packet.get());
        }
        decodePacket(*decoder, nullptr, *frame, count, path, &played.damage, &ledger);
    } catch (const Enough&) {
    }
    return played;
}
