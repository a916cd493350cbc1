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

FrameSpan::FrameSpan(AVRational timeBase, AVRational frameRate) : timeBase_(timeBase) {
    if (frameRate.num > 0 && frameRate.den > 0 && timeBase.num > 0 && timeBase.den > 0)
        step_ = 1 / (av_q2d(frameRate) * av_q2d(timeBase));
}

void FrameSpan::add(const AVFrame& frame) {
    const int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return;
    if (last_ != AV_NOPTS_VALUE && step_ > 0) {
        // A step within a quarter of a frame (and a tick, for a coarse time
        // base) of a whole number of frames.
        const double frames = double(pts - last_) / step_;
        const double whole = std::round(frames);
        const bool even = whole >= 1 && std::fabs(frames - whole) * step_ <= std::max(step_ / 4, 1.0);
        ++steps_;
        if (!even) {
            ++irregular_;
        } else if (whole >= 2) {
            ++gaps_;
            missing_ += uint64_t(whole) - 1;
        }
    }
    last_ = pts;
    if (first_ == AV_NOPTS_VALUE || pts < first_)
        first_ = pts;
    const int64_t end = pts + std::max<int64_t>(frame.pkt_duration, 0);
    if (end_ == AV_NOPTS_VALUE || end > end_)
        end_ = end;
}

double FrameSpan::seconds() const {
    return first_ == AV_NOPTS_VALUE ? 0 : double(end_ - first_) * av_q2d(timeBase_);
}

uint64_t FrameSpan::missingFrames() const {
    return irregular_ == 0 && gaps_ * 10 <= steps_ ? missing_ : 0;
}

std::string describeLoss(const ClipReading& reading, double frameRate) {
    const InputDamage& d = reading.damage;
    // Short by more than two frames' time (a last frame's duration may be
    // unknown, and containers round).
    const double slack = frameRate > 0 ? 2.0 / frameRate : 0.1;
    const bool short_ = reading.statedSeconds > 0 && reading.decodedSeconds < reading.statedSeconds - slack;
    if (!d.any() && !short_ && reading.missingFrames == 0 && reading.backwards == 0)
        return "";
    std::string words = std::to_string(reading.frames) + " frames could be read";
    if (reading.statedSeconds > 0) {
        words +=
            ", " + clockText(reading.decodedSeconds) + " of the " + clockText(reading.statedSeconds) + " it states";
        if (frameRate > 0)
            words += " (about " + std::to_string(std::lround(reading.statedSeconds * frameRate)) + " frames)";
    }
    if (reading.missingFrames != 0)
        words += "; " + std::to_string(reading.missingFrames) + " frame" + (reading.missingFrames == 1 ? "" : "s") +
                 " missing in gaps of its constant rate";
    if (reading.backwards != 0) {
        const BackwardsTime& first = reading.firstBackwards;
        const auto seconds = [&](int64_t t) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f s", double(t) * av_q2d(reading.timeBase));
            return std::string(text);
        };
        words += "; the times of " + std::to_string(reading.backwards) + " frame" +
                 (reading.backwards == 1 ? "" : "s") + " ran backwards (the first, frame " +
                 std::to_string(first.frame) + ", at " + seconds(first.time) + " after " + seconds(first.after) +
                 "): each was placed a frame after the one before it";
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

std::string describeOtherLoss(const InputDamage& d) {
    std::string words;
    if (d.badPackets != 0) {
        words =
            std::to_string(d.badPackets) + " damaged packet" + (d.badPackets == 1 ? "" : "s") + " of the other streams";
        if (d.leftOut != 0)
            words += ", " + std::to_string(d.leftOut) + " of them left out";
    }
    if (d.badFrames != 0)
        words += std::string(words.empty() ? "" : "; ") + std::to_string(d.badFrames) + " frame" +
                 (d.badFrames == 1 ? "" : "s") + " of the other streams with concealed damage";
    return words;
}
