// One BLAS thread for huevideo, which never calls BLAS, where its address
// space is limited. Debian's FFmpeg filters load a BLAS through the speech
// recogniser they link (libavfilter, pocketsphinx, LAPACK); where that BLAS
// is OpenBLAS (which SciPy brings in), its constructor starts a thread for
// every processor, each with a buffer of its own, in every process that
// loads it. Under an address-space limit (ulimit -v) they cannot all be
// made: OpenBLAS then raises SIGINT on the whole process (ended with status
// 130 and no line of ours) or, where SIGINT is ignored (a job started in
// the background), leaves the exit waiting for ever on threads that spin.
// Told to use one thread, it starts none.
//
// It reads its setting from the environment as its constructor runs, and
// the C library sets the environment up only just before that: the
// program's pre-initialisers run before any library's constructor, but an
// environment changed there is the C library's to replace. So where
// OpenBLAS is among the libraries loaded, the address space is limited and
// no setting is made, the program runs itself again at once with one,
// before anything has happened (about 45 ms: the libraries loaded twice;
// without a limit its threads can be made, and it is not). Its own
// constructor (which comes after its libraries') takes the setting back, so
// that nothing huevideo starts inherits it.
#include <alloca.h>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr char kSetting[] = "OPENBLAS_NUM_THREADS=1";
// Says that the setting is ours, to be taken back.
constexpr char kOurs[] = "HUEVIDEO_ONE_BLAS_THREAD=1";

bool named(const char* entry, const char* variable) {
    const size_t length = std::strcspn(variable, "=");
    return std::strncmp(entry, variable, length + 1) == 0;
}

int findOpenBlas(dl_phdr_info* info, size_t, void*) {
    const char* slash = info->dlpi_name != nullptr ? std::strrchr(info->dlpi_name, '/') : nullptr;
    return slash != nullptr && std::strncmp(slash + 1, "libopenblas", 11) == 0 ? 1 : 0;
}

void oneBlasThread(int, char** argv, char** envp) {
    size_t count = 0;
    for (; envp[count] != nullptr; ++count)
        if (named(envp[count], kSetting))
            return; // the user's choice (or ours, run again)
    rlimit space = {};
    if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY)
        return;
    if (dl_iterate_phdr(findOpenBlas, nullptr) == 0)
        return;
    char** environment = static_cast<char**>(alloca((count + 3) * sizeof(char*)));
    std::memcpy(environment, envp, count * sizeof(char*));
    environment[count] = const_cast<char*>(kSetting);
    environment[count + 1] = const_cast<char*>(kOurs);
    environment[count + 2] = nullptr;
    // Where this cannot be done (no /proc), the program goes on as it is.
    execve("/proc/self/exe", argv, environment);
}

__attribute__((constructor)) void takeTheSettingBack() {
    const char* ours = std::getenv("HUEVIDEO_ONE_BLAS_THREAD");
    if (ours != nullptr && std::strcmp(ours, "1") == 0) {
        unsetenv("OPENBLAS_NUM_THREADS");
        unsetenv("HUEVIDEO_ONE_BLAS_THREAD");
    }
}

} // namespace

__attribute__((section(".preinit_array"), used)) void (*const huevideoBlasThreads)(int, char**, char**) = oneBlasThread;
