// The input side of a job: the file opened by libavformat, its video stream
// and a decoder for it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "linux/huevideo/av_handles.h"

// Opens and probes `path`; a failure at the stage "demux" if ffmpeg cannot
// read it.
InputHandle openMedia(const std::string& path);

// The stream a job filters: the best video stream that is not a cover
// picture; a failure at "demux" if there is none.
int videoStreamOf(AVFormatContext& media, const std::string& path);

// A decoder for `stream`, opened; a failure at "decode".
CodecHandle openDecoder(const AVStream& stream, const std::string& subject);

// Feeds `packet` (nullptr: the end) to `decoder` and hands every frame it
// gives to `take`; a failure at "decode" naming `subject`.
void decodePacket(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame,
                  const std::function<void(AVFrame&)>& take, const std::string& subject);

// The next packet of `media` (false at its end); a failure at "demux", or
// the interruption, otherwise.
bool readPacket(AVFormatContext& media, AVPacket& packet, const std::string& path);

// How many frames the decoder gives for stream `stream` of `path`: a
// decoding pass of that stream alone, so that a clip whose packets are not
// all shown (an edit list, a trim) is counted as it plays. `each`, when
// given, sees every frame.
uint64_t countDecodedFrames(const std::string& path, int stream,
                            const std::function<void(const AVFrame&)>& each = nullptr);
