/*
 * Maps a file of equal-sized frames into memory and exchanges small messages about it over the
 * standard streams, so the pixels never pass through a pipe. RingFrames::next turns each message
 * into a pointer into the mapping and notes the slot's number in the FrameSlot. RingSink::prepare
 * makes the output the same bytes as the input, and RingSink::put sends the noted number back
 * after filtering. The SharedRing must outlive the RingFrames, which keeps a reference to it, and
 * every frame in flight, whose pointers lead into its view.
 */
#include "host/vfhost/frame_ring.h"

#include <cstdio>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/path_names.h"
#include "host/vfhost/system_error_text.h"

namespace {

// What the ring may take of a 32-bit process's addresses.
constexpr uint64_t kRingBudget = 1024u << 20;

HANDLE standardHandle(DWORD which, const char* name) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        fail(std::string(name) + ": there is none for the ring's messages");
    return handle;
}

// Up to `count` bytes; fewer only where the writer closed its end.
size_t readUpTo(HANDLE input, uint8_t* bytes, size_t count) {
    // One ReadFile on a pipe may bring less than was asked for, so a message is gathered over
    // several reads: of 8 bytes, 3 may come first and 5 later.
    size_t got = 0;
    while (got < count) {
        DWORD n = 0;
        if (!ReadFile(input, bytes + got, static_cast<DWORD>(count - got), &n, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
                break;
            fail("standard input: the ring's messages cannot be read (" + systemErrorText(error) + ")");
        }
        // A read that succeeds with no bytes is how a file on disk ends; reading on would loop for
        // ever.
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Lowest byte first: 2C 01 00 00 gives 44 + 256 = 300.
uint32_t littleEndian(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

SharedRing::SharedRing(const std::string& path, size_t frameBytes) : path_(path), frameBytes_(frameBytes) {
    file_ = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        fail(path + ": the frame ring cannot be opened (" + systemErrorText(GetLastError()) + ")");
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file_, &size))
        fail(path + ": the frame ring cannot be read (" + systemErrorText(GetLastError()) + ")");
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    // The zero test comes first because the remainder and the quotient divide by frameBytes. Three
    // frames of 6,220,800 bytes need a file of exactly 18,662,400; one byte more is refused.
    if (frameBytes == 0 || bytes == 0 || bytes % frameBytes != 0 || bytes > kRingBudget ||
        bytes / frameBytes > UINT32_MAX)
        fail(path + ": the frame ring holds " + std::to_string(bytes) + " bytes, not a whole number of frames of " +
             std::to_string(frameBytes) + " within " + std::to_string(kRingBudget >> 20) + " MiB");
    slots_ = static_cast<uint32_t>(bytes / frameBytes);
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping_ == nullptr)
        fail(path + ": the frame ring cannot be mapped (" + systemErrorText(GetLastError()) + ")");
    // Offset and length 0 map the whole file, and FILE_MAP_WRITE allows reading too, as filtering
    // in place needs both.
    base_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
    if (base_ == nullptr)
        fail(path + ": the frame ring cannot be mapped (" + systemErrorText(GetLastError()) + ")");
}

SharedRing::~SharedRing() {
    if (base_ != nullptr)
        UnmapViewOfFile(base_);
    if (mapping_ != nullptr)
        CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

RingFrames::RingFrames(const SharedRing& ring, const RawFormat& format)
    : ring_(ring), format_(format), input_(standardHandle(STD_INPUT_HANDLE, "standard input")) {}

bool RingFrames::next(FrameSlot& slot) {
    const size_t messageBytes = (format_.timed ? kFrameTimeBytes : 0) + kRingSlotBytes;
    uint8_t message[kFrameTimeBytes + kRingSlotBytes];
    const size_t got = readUpTo(input_, message, messageBytes);
    // An end between two messages is the normal end of the stream; an end inside one, tested
    // below, is a failure.
    if (got == 0)
        return false;
    const std::string k = std::to_string(slot.index);
    if (got < messageBytes)
        fail("standard input: the ring's messages end " + std::to_string(got) + " bytes into the message of frame " +
             k + " (a message is " + std::to_string(messageBytes) + " bytes)");
    const uint32_t index = littleEndian(message + (format_.timed ? kFrameTimeBytes : 0));
    // slot() does no check of its own, so a number outside the ring must stop here: in a ring of
    // 4, slots 0 to 3 pass and 4 fails.
    if (index >= ring_.slots())
        fail("standard input: frame " + k + " is in slot " + std::to_string(index) + " of a ring of " +
             std::to_string(ring_.slots()));
    if (format_.timed) {
        slot.time = frameTimeAt(message);
    } else {
        // Without times in the stream the frame's index is its time, which has 32 bits; a larger
        // index would wrap round to time 0.
        if (slot.index > UINT32_MAX)
            fail("standard input: more frames than the host's times can count");
        slot.time = static_cast<uint32_t>(slot.index);
    }
    slot.in = ring_.slot(index);
    slot.ringSlot = index;
    return true;
}

RingSink::RingSink() : output_(standardHandle(STD_OUTPUT_HANDLE, "standard output")) {
    std::fflush(stdout); // nothing the runtime holds may come between the messages
}

void RingSink::put(FrameSlot& slot) {
    const uint32_t k = slot.ringSlot;
    // The reverse of littleEndian: slot 300 goes out as 2C 01 00 00.
    const uint8_t message[kRingSlotBytes] = {uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16), uint8_t(k >> 24)};
    DWORD written = 0;
    if (!WriteFile(output_, message, sizeof message, &written, nullptr) || written != sizeof message)
        fail("standard output: the ring's messages cannot be written (" + systemErrorText(GetLastError()) + ")");
}
