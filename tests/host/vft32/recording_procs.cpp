/*
 * Wraps the filter's own key and filter procedures so that tests can count the requests and make a
 * chosen one fail. Both wrappers log to the globals keyLog and filterLog before they forward, and
 * they read their failure settings from the same objects, so a test resets the logs first and then
 * sets the failure.
 */
#include "recording_procs.h"

#include "core/filter/filter_proc.h"
#include "core/keys/key_proc.h"

KeyProcLog keyLog;
FilterLog filterLog;

int32_t HUE_CDECL recordingKeyProc(uint32_t op, uint32_t time, HueOption** target, const Key* from, const Key* to) {
    switch (op & 0xFFFFu) {
    case KEY_ALLOC:
        ++keyLog.allocs;
        // The count already includes this request, so failAtAlloc 1 refuses the first one, and 0
        // matches none. A refused request stays in allocs but never enters live.
        if (keyLog.allocs == keyLog.failAtAlloc) {
            *target = nullptr;
            return 0;
        }
        if (hueKeyProc(op, time, target, from, to) == 0)
            return 0;
        keyLog.live.insert(*target);
        return 1;
    case KEY_FREE:
        ++keyLog.frees;
        // Erased while *target still names the record, before hueKeyProc is handed it.
        keyLog.live.erase(*target);
        break;
    case KEY_COPY:
        ++keyLog.copies;
        if (keyLog.copies == keyLog.failAtCopy)
            return 0;
        break;
    case KEY_INTERPOLATE:
        ++keyLog.interpolations;
        break;
    }
    return hueKeyProc(op, time, target, from, to);
}

int32_t HUE_CDECL recordingFilterProc(FrameJob* job) {
    JobRecord record{job->stage,
                     job->option != nullptr,
                     0,
                     0,
                     job->dst,
                     job->rowTables,
                     job->width,
                     job->height,
                     job->bytesPerPixel,
                     static_cast<int32_t>(job->frameModeGate)};
    if (job->option != nullptr) {
        record.hueShift = job->option->hueShift;
        record.saturationShift = job->option->saturationShift;
    }
    // Counted before this job is logged: with failStage 2 and failAfterFrames 2, two frames pass
    // and the third fails. The default -1 fails the first.
    int framesBefore = 0;
    for (const JobRecord& earlier : filterLog.jobs)
        framesBefore += earlier.stage == FILTER_STAGE_FRAME ? 1 : 0;
    filterLog.jobs.push_back(record);
    if (job->stage == filterLog.failStage && (job->stage != 2 || framesBefore >= filterLog.failAfterFrames))
        return filterLog.failResult;
    return hueFilterProc(job);
}

void resetProcLogs() {
    keyLog = KeyProcLog{};
    filterLog = FilterLog{};
}

Vft32Counts libraryCounts() {
    // A field that vft32GetCounts leaves unwritten stays -1 and cannot pass for a count of zero.
    Vft32Counts counts{-1, -1, -1};
    vft32GetCounts(&counts);
    return counts;
}

KeySeq* newShiftSeq(const std::vector<KeyInit>& keys, KeyProc keyProc) {
    std::vector<uint32_t> times;
    for (const KeyInit& key : keys)
        times.push_back(key.time);
    KeySeq* seq = vft32NewKeySeq(static_cast<int32_t>(times.size()), times.data(), keyProc, HUE_OPTION_SIZE);
    if (seq == nullptr)
        return nullptr;
    // The shifts go straight into the records, with no further call of the key procedure.
    for (size_t i = 0; i < keys.size(); ++i) {
        seq->keys[i].option->hueShift = keys[i].hueShift;
        seq->keys[i].option->saturationShift = keys[i].saturationShift;
    }
    return seq;
}
