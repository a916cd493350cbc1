// The items of the settings dialog that the host's preview dialog looks up in
// the filter's template, and the filter's resources it loads: the filter
// provides them, the host library finds them by these numbers. Plain defines,
// so that the filter's resource script can include them too.
#pragma once

// Resources the host library loads from the filter's instance.
#define IDB_ICON_BUTTONS 400
#define IDS_HELP_FILE 4

// Items the host library fills, paints and drives.
#define IDC_SOURCE_PICTURE 220
#define IDC_PREVIEW_PICTURE 221
#define IDC_KEY_STRIP 230
#define IDC_POSITION_MOVER 231
#define IDC_SOURCE_TIME 288
#define IDC_PREVIEW_TIME 289
#define IDC_PLAY_SOURCE 291
#define IDC_PLAY_PREVIEW 292
#define IDC_LOCK 293
#define IDC_KEY_BUTTON 294
#define IDC_HELP_BUTTON 295
#define IDC_ADD_KEY 300
