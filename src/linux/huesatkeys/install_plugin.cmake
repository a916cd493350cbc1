# Run by cmake --install: copies the plug-in (HUE_FREI0R_PLUGIN) into the
# first folder of FREI0R_PATH, or ~/.frei0r-1/lib without it.
set(folder "$ENV{FREI0R_PATH}")
if(folder)
  string(REPLACE ":" ";" folders "${folder}")
  list(GET folders 0 folder)
else()
  set(folder "$ENV{HOME}/.frei0r-1/lib")
endif()
if(DEFINED ENV{DESTDIR})
  set(folder "$ENV{DESTDIR}${folder}")
endif()
file(INSTALL "${HUE_FREI0R_PLUGIN}" DESTINATION "${folder}")
