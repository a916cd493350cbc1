#include "linux/huevideo/input/clip_loss.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "linux/huevideo/job/job_failure.h"

namespace {

std::string clockText(double seconds) {
    char text[32];
    const int whole = int(seconds);
    std::snprintf(text, sizeof text, "%02d:%02d:%06.3f", whole / 3600, whole / 60 % 60, seconds - (whole / 60) * 60.0);
    return text;
}

} // namespace

void FrameSpan::add(const AVFrame& frame) {
    const int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return;
    if (first_ == AV_NOPTS_VALUE || pts < first_)
        first_ = pts;
    const int64_t end = pts + std::max<int64_t>(frame.pkt_duration, 0);
    if (end_ == AV_NOPTS_VALUE || end > end_)
        end_ = end;
}

double FrameSpan::seconds(AVRational timeBase) const {
    return first_ == AV_NOPTS_VALUE ? 0 : double(end_ - first_) * av_q2d(timeBase);
}

std::string describeLoss(const ClipReading& reading, double frameRate) {
    const InputDamage& d = reading.damage;
    // Short by more than two frames' time (a last frame's duration may be
    // unknown, and containers round).
    const double slack = frameRate > 0 ? 2.0 / frameRate : 0.1;
    const bool short_ = reading.statedSeconds > 0 && reading.decodedSeconds < reading.statedSeconds - slack;
    if (!d.any() && !short_)
        return "";
    std::string words = std::to_string(reading.frames) + " frames could be read";
    if (reading.statedSeconds > 0) {
        words +=
            ", " + clockText(reading.decodedSeconds) + " of the " + clockText(reading.statedSeconds) + " it states";
        if (frameRate > 0)
            words += " (about " + std::to_string(std::lround(reading.statedSeconds * frameRate)) + " frames)";
    }
    if (d.badPackets != 0)
        words += "; " + std::to_string(d.badPackets) + " damaged packet" + (d.badPackets == 1 ? "" : "s");
    if (d.badFrames != 0)
        words +=
            "; " + std::to_string(d.badFrames) + " frame" + (d.badFrames == 1 ? "" : "s") + " with concealed damage";
    if (d.readStopped)
        words += "; reading stopped (" + d.readError + ")";
    return words;
}

void failForNoFrames(const std::string& subject, const InputDamage& damage) {
    failAt(Stage::Decode, subject,
           damage.any() ? "no frame of its video stream can be decoded" : "its video stream holds no frames");
}
