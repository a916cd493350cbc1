#include "linux/huesatkeys/host_time_watch.h"

bool hostTimeLooksLikeMilliseconds(HostTimeWatch& watch, double time) {
    if (watch.haveLast) {
        const double step = time - watch.last;
        watch.longSteps = step > kLongestFrameStep ? watch.longSteps + 1 : 0; // NaN: not long
    }
    watch.haveLast = true;
    watch.last = time;
    if (watch.told || watch.longSteps < 2)
        return false;
    watch.told = true;
    return true;
}
