#include "linux/huevideo/job/video_need.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
}

#include "linux/huevideo/frames/flight_plan.h"
#include "linux/huevideo/frames/packed_convert.h"
#include "linux/huevideo/input/alpha_look_ahead.h"
#include "linux/huevideo/job/encoder_memory.h"

namespace {

uint64_t frameBytes(int format, int width, int height) {
    const int bytes = av_image_get_buffer_size(AVPixelFormat(format), width, height, 1);
    return bytes > 0 ? uint64_t(bytes) : uint64_t(std::max(width, 1)) * uint64_t(std::max(height, 1)) * 4;
}

// The ring's slots as FrameRing makes them: up to 12 and a spare within
// 256 MB, none below 3.
uint64_t ringFrames(uint64_t packed) {
    const uint64_t fitting = (uint64_t(256) << 20) / std::max<uint64_t>(packed, 1);
    return fitting < 4 ? 0 : std::min<uint64_t>(12, fitting - 1) + 1;
}

} // namespace

MemoryNeed videoJobNeed(const AVCodecParameters& input, uint64_t clipFrames, int packedBytesPerPixel,
                        const VideoEncoderChoice& encoder) {
    const int width = std::max(input.width, 1), height = std::max(input.height, 1);
    if (encoder.codec == nullptr)
        return leastVideoNeed(width, height, input.format, packedBytesPerPixel);
    FrameSizes sizes;
    sizes.decoded = frameBytes(input.format, width, height);
    sizes.packed = uint64_t(width) * uint64_t(height) * uint64_t(packedBytesPerPixel);
    sizes.result =
        encoder.pixelFormat == AV_PIX_FMT_PAL8 ? sizes.packed : frameBytes(encoder.pixelFormat, width, height);
    const uint64_t ring = ringFrames(sizes.packed);
    const size_t packers = size_t(conversionWorkers(ConversionWay::ToPacked, width, height));
    const size_t unpackers = size_t(conversionWorkers(ConversionWay::FromPacked, width, height));
    const FlightPlan plan =
        planFlight(sizes, ring != 0 ? std::max<size_t>(1, std::min<size_t>(packers, ring - 2)) : packers, unpackers,
                   ring != 0, flightBudget());
    // A frame-threaded decoder holds two frames a thread and its references
    // (H.264's up to 16, within a level's 70 MB or so: 96 MB said); one of
    // pictures alone (FFV1, ProRes, PNG) a frame a thread. Its threads as
    // openDecoder gives them.
    const int decoderThreads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    const AVCodecDescriptor* kind = avcodec_descriptor_get(input.codec_id);
    const bool intraOnly = kind != nullptr && (kind->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
    const uint64_t decoder =
        intraOnly ? sizes.decoded * uint64_t(decoderThreads + 1)
                  : sizes.decoded * uint64_t(2 * decoderThreads) + std::min(16 * sizes.decoded, uint64_t(96) << 20);
    const EncoderMemory coding = encoderMemory(*encoder.codec, encoder.pixelFormat, width, height, processorsToRunOn());

    // Where the format may carry alpha, the frames read ahead to see
    // whether it does (the whole clip where it is short); measured, each
    // then holds its result beside it while the pipeline takes them in (a
    // 40-frame 1080p clip read ahead whole peaks 580 MB over a 10-frame one).
    uint64_t readAhead = 0;
    if (packedBytesPerPixel == 4) {
        uint64_t frames =
            std::min<uint64_t>(kAlphaLookAheadFrames, std::max<uint64_t>(1, kAlphaLookAheadBytes / sizes.decoded));
        if (clipFrames != 0)
            frames = std::min(frames, clipFrames);
        readAhead = frames * (sizes.decoded + sizes.result);
    }

    MemoryNeed need;
    need.own = plan.bytes + decoder + readAhead + coding.resident;
    need.shared = ring * sizes.packed;
    // The host program holds a frame in and out and its module's rows
    // beside the ring (measured: under four frames at 4K).
    need.host = 4 * sizes.packed;
    need.encoder = coding.resident;
    need.encoderName = encoder.codec->name;
    need.encoderThreads = coding.threads;
    // The decoder's, the conversions', the stages' (decode, send, receive,
    // encode and the output's) and the encoder's.
    need.threads = size_t(decoderThreads) + plan.packers + plan.unpackers + 5 + size_t(coding.allThreads);
    return need;
}
