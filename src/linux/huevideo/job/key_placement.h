// The user's keys on the one time line the host program counts: frame
// numbers when every key names a frame, otherwise milliseconds from the
// clip's first frame, a key by frame then at that frame's time. Pure.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/keylist/key_list.h"

struct PlacedKeys {
    std::vector<KeyEntry> keys; // times never falling; empty: the filter's own keys
    bool milliseconds = false;  // the frames go to the filter at their times in milliseconds
    std::string error;          // empty, or which key is out of order
};

// The last frame whose time the keys need before the work: a key by frame
// (past frame 0) among keys by time is placed at that frame's time. -1 when
// they need none (every key counts one way), so that they are placed as the
// frames go.
int64_t lastFrameTimed(const std::vector<ClipKey>& keys);

// `frameTimes`: each frame's time in milliseconds from the first frame, from
// frame 0 up to lastFrameTimed(keys) or the clip's end, whichever is first
// (none where lastFrameTimed is -1). A key by frame past the clip's end is
// placed on from its last frame at the clip's mean frame interval.
PlacedKeys placeClipKeys(const std::vector<ClipKey>& keys, const std::vector<uint32_t>& frameTimes);

// The keys after the clip's last frame, as written: `end` is that frame's
// time on the keys' time line (its index, or its milliseconds).
std::vector<std::string> keysPastTheEnd(const std::vector<ClipKey>& keys, const PlacedKeys& placed, uint32_t end);

struct PlacedPicture {
    std::vector<KeyEntry> keys; // empty: the filter's own keys
    uint32_t time = 0;          // the picture's time, in the keys' unit
    std::string error;          // empty, or why the keys and the time do not meet
};

// A picture has no frame rate: its keys and its time must count alike
// (frame 0 and 0 seconds are the same time).
PlacedPicture placePictureKeys(const std::vector<ClipKey>& keys, const ClipKey& time);
