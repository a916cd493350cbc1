/* A Windows program that does nothing but import user32, as vfhost and every
   filter module do: what loading the window library adds to starting. */
#include <windows.h>

int main(int argc, char** argv) {
    /* Never called; the reference keeps the import. */
    return argc > 99 ? (int)(INT_PTR)CharUpperA(argv[0]) : 0;
}
