// How a job fails: one line naming what was wrong (a file, a stream, the
// command line) and the stage of the work where it went wrong.
#pragma once
#include <stdexcept>
#include <string>

enum class Stage { CommandLine, Output, Demux, Decode, Filter, Encode, Mux, Interrupted };

const char* stageName(Stage stage);

struct JobFailure : std::runtime_error {
    JobFailure(Stage stage, const std::string& subject, const std::string& what);
    Stage stage;
    std::string subject, detail;
};

[[noreturn]] void failAt(Stage stage, const std::string& subject, const std::string& what);

// FFmpeg's text for an error code.
std::string avErrorText(int code);

// `code` when it is not negative; otherwise a failure at `stage` naming
// `subject`, `what` was being done and FFmpeg's reason.
int checkAv(int code, Stage stage, const std::string& subject, const std::string& what);
