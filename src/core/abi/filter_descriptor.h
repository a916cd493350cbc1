// The filter descriptor the host reads through vfExpress.
#pragma once
#include <cstdint>

#include "core/abi/conventions.h"

struct FilterDescriptor {
    uint32_t version;       // 0x00040000
    char ident[16];         // string 300
    char name[64];          // string 310
    char menuName[64];      // string 360
    char groupName[64];     // string 320
    char groupMenuName[64]; // string 370
    int32_t optionSize;     // 28
    int32_t spare;          // 0
    int32_t hostCode;       // 13
};

constexpr uint32_t FILTER_VERSION = 0x00040000;
constexpr int32_t FILTER_HOST_CODE = 13;

static_assert(sizeof(FilterDescriptor) == 288, "FilterDescriptor size");
HUE_ASSERT_LAYOUT(FilterDescriptor, version, 0x000);
HUE_ASSERT_LAYOUT(FilterDescriptor, ident, 0x004);
HUE_ASSERT_LAYOUT(FilterDescriptor, name, 0x014);
HUE_ASSERT_LAYOUT(FilterDescriptor, menuName, 0x054);
HUE_ASSERT_LAYOUT(FilterDescriptor, groupName, 0x094);
HUE_ASSERT_LAYOUT(FilterDescriptor, groupMenuName, 0x0D4);
HUE_ASSERT_LAYOUT(FilterDescriptor, optionSize, 0x114);
HUE_ASSERT_LAYOUT(FilterDescriptor, spare, 0x118);
HUE_ASSERT_LAYOUT(FilterDescriptor, hostCode, 0x11C);
