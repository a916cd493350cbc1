// Key and filter procedures for the library's tests: both do the filter's
// real work (hueKeyProc, hueFilterProc) and record what they were asked.
#pragma once
#include <cstdint>
#include <set>
#include <vector>

#include "core/abi/frame_job.h"
#include "core/abi/option.h"
#include "core/abi/vft32_host.h"

struct KeyProcLog {
    int allocs = 0;
    int frees = 0;
    int copies = 0;
    int interpolations = 0;
    int failAtAlloc = 0; // the allocation (1, 2, ...) that fails; 0 for none
    int failAtCopy = 0;  // likewise for KEY_COPY
    std::set<HueOption*> live;
};

extern KeyProcLog keyLog;

// hueKeyProc, counted, with the allocation failAtAlloc and the copy
// failAtCopy refused.
int32_t HUE_CDECL recordingKeyProc(uint32_t op, uint32_t time, HueOption** target, const Key* from, const Key* to);

struct JobRecord {
    int32_t stage;
    bool hasOption;
    int32_t hueShift;
    int32_t saturationShift;
    uint8_t* dst;
    RowTables* rowTables;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
    int32_t frameModeGate;
};

struct FilterLog {
    std::vector<JobRecord> jobs;
    int32_t failStage = 0;    // a job of this stage reports failResult instead of working
    int failAfterFrames = -1; // with failStage 2: frames that succeed first
    int32_t failResult = 2;
};

extern FilterLog filterLog;

// hueFilterProc, with every job recorded and the failure of filterLog.
int32_t HUE_CDECL recordingFilterProc(FrameJob* job);

// Resets both logs.
void resetProcLogs();

Vft32Counts libraryCounts();

// A sequence of hueKeyProc records, each key's shifts given; the keys are
// made by the library through recordingKeyProc.
struct KeyInit {
    uint32_t time;
    int32_t hueShift;
    int32_t saturationShift;
};
KeySeq* newShiftSeq(const std::vector<KeyInit>& keys, KeyProc keyProc);
