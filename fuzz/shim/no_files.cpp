// The fuzzed command words name no real files: a key list file ("@NAME")
// is always one that cannot be read, so the fuzzer never touches the disk
// and the refusal path is what it reaches.
#include <string>
#include <vector>

#include "host/vfhost/host_failure.h"
#include "host/vfhost/image_io.h"

std::vector<uint8_t> readWholeFile(const std::string& path) {
    fail(path + ": cannot be read (no files while fuzzing)");
}
