// The input side of a job: the file opened by libavformat, its video stream
// and a decoder for it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "linux/huevideo/job/av_handles.h"

// Opens and probes `path`; a failure at the stage "demux" if ffmpeg cannot
// read it.
// With `sequence`, a `path` that is a numbered pattern (shot%03d.png) or a
// glob (with * ? or [) names pictures, read by ffmpeg's image2 demuxer as
// frames; any other name is the one file it names.
InputHandle openMedia(const std::string& path, bool sequence = false);

// Whether `path` is a pattern that --sequence reads as pictures.
bool namesSequence(const std::string& path);

// The stream a job filters: the best video stream that is not a cover
// picture; a failure at "demux" if there is none.
int videoStreamOf(AVFormatContext& media, const std::string& path);

// A decoder for `stream`, opened; a failure at "decode".
CodecHandle openDecoder(const AVStream& stream, const std::string& subject);

// What of a damaged or cut-short input could not be read. Where a job
// keeps one, reading and decoding go on past the damage, as far as the
// libraries can, and it is counted here instead of ending the job.
struct InputDamage {
    uint64_t badPackets = 0;  // packets cut short in the file or refused by the decoder
    uint64_t badFrames = 0;   // frames the decoder gave with parts of them concealed
    uint64_t leftOut = 0;     // of the bad packets, those of copied streams the muxer refused
    bool readStopped = false; // the demuxer gave up before the file's end
    std::string readError;
    bool any() const { return badPackets != 0 || badFrames != 0 || readStopped; }
};

// One decoder's packets in flight, by their number in the order fed: which
// came flagged damaged by the demuxer (and were counted so). A threaded
// decoder tells a packet's failure a few packets later; its failures and
// frames come in the order the packets went in, so the failure of a packet
// already counted as flagged is not counted again.
struct PacketLedger {
    uint64_t fed = 0;             // packets given to the decoder
    uint64_t settled = 0;         // of them, those that gave a frame or a failure
    std::deque<uint64_t> flagged; // numbers of the flagged ones not settled
};

// Feeds `packet` (nullptr: the end) to `decoder` and hands every frame it
// gives to `take`; a failure at "decode" naming `subject`, or without one
// counted in `damage`, each damaged packet once: flagged by the demuxer,
// refused by the decoder, or both. `ledger` is the decoder's own, kept from
// call to call; without one, a flag and a failure are matched within a call.
void decodePacket(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame,
                  const std::function<void(AVFrame&)>& take, const std::string& subject, InputDamage* damage = nullptr,
                  PacketLedger* ledger = nullptr);

// The next packet of `media` (false at its end); a failure at "demux", or
// the interruption, otherwise. With `damage`, a read that fails ends the
// packets, as ffmpeg's own tools do, and is counted there.
bool readPacket(AVFormatContext& media, AVPacket& packet, const std::string& path, InputDamage* damage = nullptr);
