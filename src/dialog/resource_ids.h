// Identifiers of the module's resources and dialog items. Shared by the
// resource script and the code.
#pragma once

#define IDD_HUE_SETTINGS 100
#define IDB_ICON_BUTTONS 400

#define IDS_OUT_OF_MEMORY 2
#define IDS_PICTURE_TOO_LARGE 3
#define IDS_HELP_FILE 4
#define IDS_FILTER_IDENT 300
#define IDS_FILTER_NAME 310
#define IDS_GROUP_NAME 320
// The parameter rows carry these two as their rangeMessageId, one each.
#define IDS_HUE_RANGE 330
#define IDS_SAT_RANGE 331
#define IDS_FILTER_MENU_NAME 360
#define IDS_GROUP_MENU_NAME 370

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
// A parameter row is built from a label, a slider, an edit box and an up-down control; in each
// pair the saturation item is the hue item plus 1.
#define IDC_HUE_LABEL 280
#define IDC_SAT_LABEL 281
#define IDC_HUE_SLIDER 260
#define IDC_SAT_SLIDER 261
// rowOfEdit tells the rows apart by these two values, and pendingEditId holds one of them.
#define IDC_HUE_EDIT 210
#define IDC_SAT_EDIT 211
#define IDC_HUE_UPDOWN 270
#define IDC_SAT_UPDOWN 271
