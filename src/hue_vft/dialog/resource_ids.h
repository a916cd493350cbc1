// Identifiers of the module's own resources and dialog items, beside the
// ones the host's preview dialog looks up. Shared by the resource script and
// the code.
#pragma once
#include "core/abi/dialog_items.h"

#define IDD_HUE_SETTINGS 100

#define IDS_OUT_OF_MEMORY 2
#define IDS_PICTURE_TOO_LARGE 3
#define IDS_FILTER_IDENT 300
#define IDS_FILTER_NAME 310
#define IDS_GROUP_NAME 320
#define IDS_HUE_RANGE 330
#define IDS_SAT_RANGE 331
#define IDS_FILTER_MENU_NAME 360
#define IDS_GROUP_MENU_NAME 370

#define IDC_HUE_LABEL 280
#define IDC_SAT_LABEL 281
#define IDC_HUE_SLIDER 260
#define IDC_SAT_SLIDER 261
#define IDC_HUE_EDIT 210
#define IDC_SAT_EDIT 211
#define IDC_HUE_UPDOWN 270
#define IDC_SAT_UPDOWN 271
