# The 64-bit Windows tree (preset win64): the frei0r plug-in huesatkeys.dll
# for Windows builds of Shotcut and Kdenlive, built from the same sources as
# huesatkeys.so over the same core, and frei0r_host.exe, a small frei0r host
# that loads it as those editors do. The win32 tree's tests run the host
# under 64-bit Wine (tests/linux/huesatkeys/win64_host.sh).
set(HUE_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

# frei0r's header (Debian's frei0r-plugins-dev) is the same for every
# target, but it lies among the system's own headers, which are not the
# cross compiler's: the tree takes a copy of that one file.
find_file(HUE_FREI0R_HEADER frei0r.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH
          DOC "frei0r's header (frei0r-plugins-dev)")
if(NOT HUE_FREI0R_HEADER)
  message(FATAL_ERROR "frei0r.h not found: install frei0r-plugins-dev or set HUE_FREI0R_HEADER")
endif()
configure_file(${HUE_FREI0R_HEADER} ${CMAKE_BINARY_DIR}/frei0r-include/frei0r.h COPYONLY)
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/frei0r-include)
add_subdirectory(src/core)
add_subdirectory(src/linux/huesatkeys)

add_executable(frei0r_host tests/linux/huesatkeys/win64/frei0r_host.cpp)
target_include_directories(frei0r_host PRIVATE ${HUE_SOURCE_ROOT})
# A program of its own, like an editor's: nothing beside it but the plug-in.
target_link_options(frei0r_host PRIVATE -static -municode)
