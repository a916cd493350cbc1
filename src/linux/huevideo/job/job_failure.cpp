#include "linux/huevideo/job/job_failure.h"

extern "C" {
#include <libavutil/error.h>
}

#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/memory_limit.h"

const char* stageName(Stage stage) {
    switch (stage) {
    case Stage::CommandLine:
        return "command line";
    case Stage::Output:
        return "output";
    case Stage::Demux:
        return "demux";
    case Stage::Decode:
        return "decode";
    case Stage::Filter:
        return "filter";
    case Stage::Encode:
        return "encode";
    case Stage::Mux:
        return "mux";
    case Stage::Interrupted:
        return "interrupted";
    }
    return "?";
}

JobFailure::JobFailure(Stage s, const std::string& subject, const std::string& what)
    : std::runtime_error(subject + ": " + stageName(s) + ": " + what), stage(s), subject(subject), detail(what) {}

void failAt(Stage stage, const std::string& subject, const std::string& what) {
    throw JobFailure(stage, subject, what);
}

std::string avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

int checkAv(int code, Stage stage, const std::string& subject, const std::string& what) {
    if (code >= 0)
        return code;
    // A call cut short by Ctrl-C is the interruption, not a fault of the file.
    throwIfInterrupted();
    failAt(stage, subject, what + " (" + avErrorText(code) + ")" + refusedMemoryText(code));
}
