/* Keeps a Wine prefix's desktop up for as long as the prefix's server runs.
 *
 * The desktop process ends a moment after its last program does, and the
 * next program to need it starts it again as its own child, holding that
 * program's standard handles (a job's pipes) for as long as the desktop
 * lives. wine-run starts this program once per server, detached and with
 * nothing open, so that the desktop it starts holds nothing of anyone's and
 * never ends while jobs come and go.
 *   wine_desktop_keeper READY_FILE   READY_FILE is made once the desktop is up
 */
#include <windows.h>

#include <string.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)show;
    /* Starts the desktop process if none runs, and waits until it is up;
     * from here on this thread is one of the desktop's users. */
    GetDesktopWindow();
    if (commandLine != NULL && commandLine[0] != '\0') {
        /* A name with spaces comes quoted. */
        char* name = commandLine;
        if (name[0] == '"') {
            char* end = strchr(++name, '"');
            if (end != NULL)
                *end = '\0';
        }
        HANDLE ready = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    for (;;)
        Sleep(INFINITE);
}
