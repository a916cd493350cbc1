/* Keeps a Wine prefix's desktop up while jobs come and go, and for a while
 * after the last one.
 *
 * Wine's desktop process ends a moment after the last program using it, and
 * the next program that needs it starts it again as its own child, holding
 * that program's standard handles (a job's pipes) for as long as the
 * desktop lives. wine-run starts this program beside each server it starts,
 * in a session of its own with nothing of anyone's open, so that the desktop
 * it starts holds nothing of a job's; its standard input is wine-run's note
 * about it, whose lock says, for as long as this program lives, that the
 * desktop is up and on which display.
 *
 * A new server's first program boots its services, which keep that
 * program's standard error for as long as they live: wine-run lets this
 * program boot them, and starts a job's program once STARTED_FILE says it
 * runs.
 *
 * It ends once no job has started or ended for WARM_SECONDS (wine-run
 * touches JOBS_FILE at both, and every while during a long job); the
 * desktop and then the server, the last program of which it is, end a
 * moment later. No Wine process of ours runs for ever.
 *   wine_desktop_keeper STARTED_FILE READY_FILE JOBS_FILE WARM_SECONDS
 *   STARTED_FILE is made once this program runs (the services are up),
 *   READY_FILE once the desktop is.
 */
#include <windows.h>

#include <stdlib.h>

typedef HWND(WINAPI* DesktopWindowProc)(void);

static ULONGLONG ticksOf(const FILETIME* time) {
    return ((ULONGLONG)time->dwHighDateTime << 32) | time->dwLowDateTime;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    /* The C runtime's words of the command line, and user32 only once
     * STARTED_FILE is written: the job that waits for that file waits for
     * this process's start, where shell32 (for CommandLineToArgvW) and
     * user32 as imports would load first, with all they import. */
    const int count = __argc;
    wchar_t** words = __wargv;
    if (words == NULL || count != 5)
        return 2;
    HANDLE started = CreateFileW(words[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (started != INVALID_HANDLE_VALUE)
        CloseHandle(started);
    /* Starts the desktop process if none runs, and waits until it is up;
     * from here on this process is one of the desktop's users. */
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    DesktopWindowProc desktopWindow =
        user32 != NULL ? (DesktopWindowProc)(void (*)(void))GetProcAddress(user32, "GetDesktopWindow") : NULL;
    if (desktopWindow == NULL)
        return 3;
    desktopWindow();
    HANDLE ready = CreateFileW(words[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready != INVALID_HANDLE_VALUE)
        CloseHandle(ready);
    /* File times count 100 ns. */
    const ULONGLONG warm = (ULONGLONG)_wtoi(words[4]) * 10000000ull;
    for (;;) {
        WIN32_FILE_ATTRIBUTE_DATA jobs;
        if (!GetFileAttributesExW(words[3], GetFileExInfoStandard, &jobs))
            return 0; /* the prefix is gone */
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const ULONGLONG last = ticksOf(&jobs.ftLastWriteTime), at = ticksOf(&now);
        if (at >= last + warm)
            return 0;
        /* Sleeps until the last job is WARM_SECONDS old, then looks again. */
        const ULONGLONG wait = (last + warm - at) / 10000 + 1;
        Sleep(wait > 3600000 ? 3600000 : (DWORD)wait);
    }
}
