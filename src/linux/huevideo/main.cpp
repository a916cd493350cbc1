// huevideo: videos and pictures through hue.vft. The file work (demuxing,
// decoding, encoding, muxing) is done here with FFmpeg's libraries; the host
// program under Wine sees only frames.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "linux/huevideo/job/host_limits.h"
#include "linux/huevideo/job/interrupt.h"
#include "linux/huevideo/job/job_failure.h"
#include "linux/huevideo/job/job_options.h"
#include "linux/huevideo/job/memory_limit.h"
#include "linux/huevideo/job/notes.h"
#include "linux/huevideo/job/picture_job.h"
#include "linux/huevideo/job/standard_streams.h"
#include "linux/huevideo/job/video_job.h"
#include "linux/huevideo/output/existing_output.h"
#include "linux/huevideo/output/output_target.h"

namespace {

// What a command line failure says: the option and what is wrong with it.
std::string commandLineText(const JobFailure& failure) {
    return failure.subject.empty() ? failure.detail : failure.subject + ": " + failure.detail;
}

// The status: 0 for a whole output, 3 for one that holds what could be
// read of a damaged input.
int run(JobOptions& options, std::unique_ptr<StandardStreams>& streams) {
    // An input that is not there fails as the job's first step, before any
    // question about the output.
    if (options.input == "-" || access(options.input.c_str(), F_OK) == 0)
        checkExistingOutput(options.output, options.existing, canAskUser(options), askOnTerminal);
    streams = std::make_unique<StandardStreams>(options);
    const bool picture = isPictureOutput(options.output) && !writesSequence(options);
    if (options.timeGiven && !picture)
        failAt(Stage::CommandLine, "--time",
               "is for a picture output; the frames of a video each take their own time from the clip");
    if (options.qualityGiven && picture)
        failAt(Stage::CommandLine, "--crf", "is for a video output; a picture is written at its kind's own quality");
    prepareHostEnvironment();
    std::string loss;
    if (picture)
        runPictureJob(options);
    else
        loss = runVideoJob(options);
    streams->deliver();
    if (!loss.empty()) {
        // Written, but not whole: the status tells a script so, and the
        // line is said even under -q.
        std::fprintf(stderr, "huevideo: %s: decode: damaged or cut short: %s; %s holds only that\n",
                     streams->shownName(options.input).c_str(), loss.c_str(),
                     streams->shownName(options.output).c_str());
        return 3;
    }
    const std::string& moved = movedOutputPlace();
    note("wrote " + (moved.empty() ? streams->shownName(options.output) : moved));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    boundArenasUnderAddressLimit();
    installInterruptHandlers();
    // Our own line says what failed; the libraries' running commentary would
    // bury it (-v brings it back).
    av_log_set_level(AV_LOG_FATAL);
    JobOptions options;
    std::unique_ptr<StandardStreams> streams;
    // The names as the user gave them ("-" for standard input and output).
    const auto shown = [&streams](const std::string& path) { return streams ? streams->shownName(path) : path; };
    try {
        options = readJobOptions(argc, argv);
        if (options.request == Request::Help) {
            std::puts(kUsage);
            return 0;
        }
        if (options.request == Request::Version) {
            std::puts(versionText().c_str());
            return 0;
        }
        av_log_set_level(options.libraryLogLevel);
        setNotesShown(!options.quiet);
        return run(options, streams);
    } catch (const JobFailure& failure) {
        if (failure.stage == Stage::Interrupted) {
            std::fprintf(stderr, "huevideo: %s: interrupted by %s; %s not written\n", shown(options.input).c_str(),
                         failure.subject.c_str(), shown(options.output).c_str());
            return 130;
        }
        if (failure.stage == Stage::CommandLine) {
            std::fprintf(stderr, "huevideo: %s\nTry 'huevideo --help' for more information.\n",
                         commandLineText(failure).c_str());
            return 2;
        }
        std::fprintf(stderr, "huevideo: %s: %s: %s\n", shown(failure.subject).c_str(), stageName(failure.stage),
                     failure.detail.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huevideo: %s: out of memory\n", shown(options.input).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "huevideo: %s: %s\n", shown(options.input).c_str(), e.what());
    }
    return 1;
}
