# What `cmake --install` puts where, for the native tree (--prefix and
# DESTDIR as usual). The Windows side that huevideo drives comes from the
# win32 tree (HUE_WIN32_BUILD) and is kept private, beside the host
# program's runner, in HUE_INSTALL_PRIVATEDIR:
#
#   bin/huevideo, share/man/man1/huevideo.1
#   <libdir>/hue/{wine-run,wine_desktop_keeper.exe,vfhost.exe,hue.vft,Vft32.dll}
#   lib/frei0r-1/huesatkeys.so
#   share/kdenlive/effects/frei0r_huesatkeys.xml
#   share/shotcut/qml/filters/huesatkeys/{meta.qml,ui.qml,icon.webp}
#   share/mlt-7/frei0r/filter_frei0r.huesatkeys.yml
include(GNUInstallDirs)

set(HUE_WIN32_BUILD ${CMAKE_SOURCE_DIR}/build/win32 CACHE PATH
    "The built win32 tree whose hue.vft, vfhost.exe and Vft32.dll are installed")
set(HUE_INSTALL_PRIVATEDIR ${CMAKE_INSTALL_LIBDIR}/hue CACHE STRING
    "Where huevideo's Windows side goes, relative to the prefix")
# frei0r hosts search PREFIX/lib/frei0r-1 (MLT: /usr/lib/frei0r-1 and
# /usr/local/lib/frei0r-1 among others), never a multiarch folder.
set(HUE_INSTALL_FREI0RDIR lib/frei0r-1 CACHE STRING "Where huesatkeys.so goes, relative to the prefix")
foreach(dir HUE_INSTALL_PRIVATEDIR HUE_INSTALL_FREI0RDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, so that the installed tree can move")
  endif()
endforeach()

# huevideo finds its Windows side from where it runs, by this relative
# path, so that the tree works wherever it is put.
file(RELATIVE_PATH HUE_PRIVATE_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${HUE_INSTALL_PRIVATEDIR})
target_compile_definitions(huevideo_parts PRIVATE HUE_PRIVATE_FROM_BIN="${HUE_PRIVATE_FROM_BIN}")

install(TARGETS huevideo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/huevideo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(TARGETS huesatkeys LIBRARY DESTINATION ${HUE_INSTALL_FREI0RDIR})

# The runner of the installed host program (src/linux/wine_run, built with
# no prefix of its own): its Wine prefix is the user's, in the cache folder,
# never inside the installed tree, and its desktop keeper the one beside it.
set(HUE_WINDOWS_SIDE ${HUE_WIN32_BUILD}/bin/vfhost.exe ${HUE_WIN32_BUILD}/bin/hue.vft ${HUE_WIN32_BUILD}/bin/Vft32.dll
    ${HUE_WIN32_BUILD}/bin/wine_desktop_keeper.exe)
install(CODE "
  foreach(file ${HUE_WINDOWS_SIDE})
    if(NOT EXISTS \"\${file}\")
      message(FATAL_ERROR \"\${file} is not built: build the win32 tree (tools/build.sh) or set HUE_WIN32_BUILD\")
    endif()
  endforeach()")
install(TARGETS wine_run RUNTIME DESTINATION ${HUE_INSTALL_PRIVATEDIR})
install(FILES ${HUE_WINDOWS_SIDE} DESTINATION ${HUE_INSTALL_PRIVATEDIR})

# The editors' descriptions of the plug-in, where Debian's Kdenlive,
# Shotcut and MLT read them (under the prefix's share/).
set(HUE_FREI0R_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
configure_file(${CMAKE_SOURCE_DIR}/editors/mlt/filter_frei0r.huesatkeys.yml.in
               ${CMAKE_BINARY_DIR}/install/filter_frei0r.huesatkeys.yml @ONLY)
install(FILES ${CMAKE_SOURCE_DIR}/editors/kdenlive/frei0r_huesatkeys.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kdenlive/effects)
install(FILES ${CMAKE_SOURCE_DIR}/editors/shotcut/huesatkeys/meta.qml ${CMAKE_SOURCE_DIR}/editors/shotcut/huesatkeys/ui.qml
              ${CMAKE_SOURCE_DIR}/editors/shotcut/huesatkeys/icon.webp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/shotcut/qml/filters/huesatkeys)
install(FILES ${CMAKE_BINARY_DIR}/install/filter_frei0r.huesatkeys.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/mlt-7/frei0r)
