// huevideo: videos and pictures through hue.vft. The file work (demuxing,
// decoding, encoding, muxing) is done here with FFmpeg's libraries; the host
// program under Wine sees only frames.
#include <cstdio>
#include <exception>
#include <new>

extern "C" {
#include <libavutil/log.h>
}

#include "linux/huevideo/interrupt.h"
#include "linux/huevideo/job_failure.h"
#include "linux/huevideo/job_options.h"
#include "linux/huevideo/picture_job.h"
#include "linux/huevideo/video_job.h"

int main(int argc, char** argv) {
    installInterruptHandlers();
    // Our own line says what failed; the libraries' running commentary would
    // bury it.
    av_log_set_level(AV_LOG_FATAL);
    JobOptions options;
    try {
        if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
            std::puts(kUsage);
            return 0;
        }
        options = readJobOptions(argc, argv);
        if (isPictureOutput(options.output))
            runPictureJob(options);
        else
            runVideoJob(options);
        std::fprintf(stderr, "huevideo: wrote %s\n", options.output.c_str());
        return 0;
    } catch (const JobFailure& failure) {
        if (failure.stage == Stage::Interrupted) {
            std::fprintf(stderr, "huevideo: %s: interrupted by %s; %s not written\n", options.input.c_str(),
                         failure.subject.c_str(), options.output.c_str());
            return 130;
        }
        std::fprintf(stderr, "huevideo: %s\n", failure.what());
        if (failure.stage == Stage::CommandLine) {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "huevideo: %s: out of memory\n", options.input.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "huevideo: %s: %s\n", options.input.c_str(), e.what());
    }
    return 1;
}
