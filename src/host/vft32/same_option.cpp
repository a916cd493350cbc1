// Whether the options in force at two times are the same.
#include "core/abi/vft32_host.h"
#include "host/vft32/option_at_time.h"
#include "host/vft32/option_records.h"

VFT32_API int32_t HUE_CDECL IsSameOption(const KeySeq* seq, KeyProc keyProc, uint32_t timeA, uint32_t timeB,
                                         int32_t optionSize) {
    // The two shifts are read from every record: it must hold them.
    if (seq == nullptr || keyProc == nullptr || optionSize < HUE_OPTION_SIZE)
        return 0;
    HueOption* atA = newOptionRecord(keyProc, optionSize);
    HueOption* atB = newOptionRecord(keyProc, optionSize);
    bool same = atA != nullptr && atB != nullptr && optionAtTime(*seq, keyProc, timeA, &atA) &&
                optionAtTime(*seq, keyProc, timeB, &atB) && atA->hueShift == atB->hueShift &&
                atA->saturationShift == atB->saturationShift;
    releaseOptionRecord(atA, keyProc);
    releaseOptionRecord(atB, keyProc);
    return same ? 1 : 0;
}
