#include "module_run.h"

#include <cstdint>

#include "core/abi/action_request.h"
#include "host_fixture.h"

namespace {

typedef int32_t(__cdecl* ActionProc)(int32_t unused, ActionRequest* request);

} // namespace

bool renderOneRun(HMODULE module) {
    const auto vfAction = reinterpret_cast<ActionProc>(reinterpret_cast<void*>(GetProcAddress(module, "vfAction")));
    if (vfAction == nullptr)
        return false;
    KeySeq* seq = newKeySeq({{0, 50, 20}, {10, 50, 20}});
    if (seq == nullptr)
        return false;
    TestFrame frame(32, 8);
    ActionRequest begin = frameRequest(ACTION_BEGIN, frame, nullptr, 0, 0, nullptr);
    bool ran = vfAction(0, &begin) == 1 && begin.instanceData != nullptr;
    if (ran) {
        ActionRequest request = frameRequest(ACTION_FRAME, frame, seq, 5, 1, begin.instanceData);
        ran = vfAction(0, &request) == 1 && frame.dst != frame.src;
        ActionRequest end = frameRequest(ACTION_END, frame, nullptr, 0, 0, begin.instanceData);
        ran = vfAction(0, &end) == 1 && ran;
    }
    deleteKeySeq(seq);
    return ran;
}
