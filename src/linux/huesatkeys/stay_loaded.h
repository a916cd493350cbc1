// The plug-in stays loaded until its host process ends, however often the
// host closes it: what it has said on standard error stays said
// (said_once.h) across the host's loads of it, as MLT loads it anew for
// every filter. The ELF plug-in gets that from its link (-z nodelete).
#pragma once

// Called on every f0r_init; on Windows it pins the DLL the first time.
void stayLoaded();
