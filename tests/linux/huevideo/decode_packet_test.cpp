// A damaged packet is counted once however the damage shows: flagged by the
// demuxer, refused by the decoder, or both, on one thread or with frame
// threads (which tell a packet's failure some packets later). PNG packets
// from libavcodec's own encoder; garbage is what its decoder refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "linux/huevideo/input/media_input.h"
#include "linux/huevideo/job/av_handles.h"
#include "linux/huevideo/job/job_failure.h"

namespace {

constexpr int kWidth = 8, kHeight = 6;

// A PNG packet of a frame whose pixels are all `shade`.
PacketHandle pngPacket(uint8_t shade) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    CodecHandle encoder(avcodec_alloc_context3(codec));
    encoder->width = kWidth;
    encoder->height = kHeight;
    encoder->pix_fmt = AV_PIX_FMT_RGB24;
    encoder->time_base = AVRational{1, 25};
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0)
        throw std::runtime_error("the PNG encoder does not open");
    FrameHandle frame = newFrame();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_RGB24;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        throw std::bad_alloc();
    for (int y = 0; y < kHeight; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], shade, kWidth * 3);
    PacketHandle packet = newPacket();
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        throw std::runtime_error("the PNG encoder gives no packet");
    return packet;
}

PacketHandle garbagePacket() {
    PacketHandle packet = newPacket();
    if (av_new_packet(packet.get(), 64) < 0)
        throw std::bad_alloc();
    std::memset(packet->data, 0x55, 64);
    return packet;
}

CodecHandle pngDecoder(int threads) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PNG);
    CodecHandle decoder(avcodec_alloc_context3(codec));
    decoder->thread_count = threads;
    decoder->thread_type = FF_THREAD_FRAME;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        throw std::runtime_error("the PNG decoder does not open");
    return decoder;
}

// One packet of a run: good or garbage, and whether the demuxer flagged it.
struct Fed {
    bool garbage;
    bool flagged;
};

struct Outcome {
    std::vector<int> shades; // of the frames given, in order
    InputDamage damage;
};

Outcome decodeRun(const std::vector<Fed>& run, int threads, bool keepLedger) {
    CodecHandle decoder = pngDecoder(threads);
    Outcome outcome;
    PacketLedger ledger;
    FrameHandle frame = newFrame();
    const auto take = [&](AVFrame& f) { outcome.shades.push_back(f.data[0][0]); };
    for (size_t i = 0; i < run.size(); ++i) {
        PacketHandle packet = run[i].garbage ? garbagePacket() : pngPacket(uint8_t(10 * (i + 1)));
        if (run[i].flagged)
            packet->flags |= AV_PKT_FLAG_CORRUPT;
        decodePacket(*decoder, packet.get(), *frame, take, "clip.mkv", &outcome.damage, keepLedger ? &ledger : nullptr);
    }
    decodePacket(*decoder, nullptr, *frame, take, "clip.mkv", &outcome.damage, keepLedger ? &ledger : nullptr);
    return outcome;
}

} // namespace

TEST(DecodePacket, EachDamagedPacketCountedOnce) {
    struct Case {
        const char* what;
        std::vector<Fed> run;
        std::vector<int> shades; // the good packets' frames, by their place (10 a place)
        uint64_t badPackets;
    };
    const Case cases[] = {
        {"whole", {{false, false}, {false, false}, {false, false}}, {10, 20, 30}, 0},
        {"refused", {{false, false}, {true, false}, {false, false}}, {10, 30}, 1},
        {"flagged and refused", {{false, false}, {true, true}, {false, false}}, {10, 30}, 1},
        {"flagged, decoded all the same", {{false, false}, {false, true}, {false, false}}, {10, 20, 30}, 1},
        {"several, among them the first and last",
         {{true, true},
          {false, false},
          {true, false},
          {false, true},
          {false, false},
          {true, true},
          {true, true},
          {false, false},
          {true, false}},
         {20, 40, 50, 80},
         6},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 2, 4}) {
            for (bool keepLedger : {true, false}) {
                // A ledger that lives only for one call can match a late
                // failure only on one thread.
                if (!keepLedger && threads != 1)
                    continue;
                SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads) +
                             (keepLedger ? ", the decoder's ledger" : ", no ledger"));
                const Outcome got = decodeRun(c.run, threads, keepLedger);
                EXPECT_EQ(got.shades, c.shades);
                EXPECT_EQ(got.damage.badPackets, c.badPackets);
                EXPECT_EQ(got.damage.badFrames, 0u);
                EXPECT_FALSE(got.damage.readStopped);
            }
        }
    }
}

// Without a damage count, a refused packet ends the job at "decode".
TEST(DecodePacket, WithoutADamageCountARefusalIsAFailure) {
    CodecHandle decoder = pngDecoder(1);
    FrameHandle frame = newFrame();
    PacketHandle packet = garbagePacket();
    try {
        decodePacket(
            *decoder, packet.get(), *frame, [](AVFrame&) {}, "clip.png");
        FAIL() << "a refused packet was taken";
    } catch (const JobFailure& failure) {
        EXPECT_STREQ(failure.what(),
                     "clip.png: decode: a packet cannot be decoded (Invalid data found when processing input)");
    }
}
