// vfhost film: the filter's demonstration film of one picture, made by the
// host library with the module's own procedures (INFO_MAKE_FILM).
#include <memory>

#include "core/abi/film_request.h"
#include "core/abi/vft32_host.h"
#include "host/vfhost/clip_keys.h"
#include "host/vfhost/command_args.h"
#include "host/vfhost/commands.h"
#include "host/vfhost/film_writer.h"
#include "host/vfhost/host_failure.h"
#include "host/vfhost/host_key_seq.h"
#include "host/vfhost/image_io.h"
#include "host/vfhost/interrupt.h"
#include "host/vfhost/output_file.h"

namespace {

constexpr uint32_t kDefaultFramesPerSecond = 10;

// What the film's frame callback holds: the writer, and the failure that
// stopped the film, carried back across the library and the module.
struct FilmSink {
    FilmWriter* writer;
    std::exception_ptr failure;
};

int32_t __cdecl takeFilmFrame(void* user, uint32_t, const HueOption*, const uint8_t* bits,
                              const BITMAPINFOHEADER* format) {
    auto* sink = static_cast<FilmSink*>(user);
    try {
        throwIfInterrupted(); // the library stops the film at a frame refused
        sink->writer->addFrame(bits, *format);
        return 1;
    } catch (...) {
        sink->failure = std::current_exception();
        return 0;
    }
}

} // namespace

int runFilm(int argc, char** argv) {
    CommandArgs args(argc, argv);
    const std::string modulePath = args.take("the filter module");
    const std::string picturePath = args.take("the picture to film");
    const std::string outputPath = args.take("the film to write (.avi, .bgr, .raw or -)");
    ClipKeys clip;
    uint32_t framesPerSecond = kDefaultFramesPerSecond;
    while (!args.done()) {
        if (takeClipKeysOption(args, clip))
            continue; // --keys or --frames
        if (args.takeOption("--fps"))
            framesPerSecond = args.takeCount("--fps", 1);
        else
            args.unexpected();
    }

    // The output first: one that cannot be written is found before the work.
    std::unique_ptr<FilmWriter> writer = openFilmWriter(outputPath, framesPerSecond);
    const LoadedModule& module = loadFilterModule(modulePath);
    refuseToReplaceInput(outputPath, picturePath);
    DibFrame picture = loadPicture(picturePath);
    // Without keys or a length the module lends the library its own two-key
    // sequence, whose length only the film tells: the writer stops an AVI
    // that grows too large before it passes the limit. With a length alone
    // the film runs over the filter's new sequence for a clip that long.
    std::unique_ptr<HostKeySeq> seq;
    if (clip.haveKeys || clip.frames != 0) {
        checkFilmFits(outputPath, clipFramesOf(clip), picture.width(), picture.height());
        checkFilmRoom(outputPath, clipFramesOf(clip), picture.width(), picture.height());
        seq = std::make_unique<HostKeySeq>(module, clip.haveKeys ? &clip.keys : nullptr, clipFramesOf(clip));
    }

    FilmSink sink{writer.get(), nullptr};
    Vft32FilmRequest request = {};
    request.size = sizeof request;
    request.filmSeq = seq ? seq->get() : nullptr;
    request.format = &picture.header;
    request.srcBits = picture.bits.data();
    request.frameProc = takeFilmFrame;
    request.frameUser = &sink;
    takeModuleMessages();
    const int32_t made = module.vfGetInfo(0, 0, INFO_MAKE_FILM, &request);
    if (sink.failure)
        std::rethrow_exception(sink.failure);
    if (made != 1 || request.framesMade == 0) {
        const std::string messages = takeModuleMessages();
        fail(modulePath + ": no film was made of " + picturePath + (messages.empty() ? "" : ": " + messages));
    }
    writer->finish();
    return 0;
}
