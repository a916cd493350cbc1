#include "linux/huevideo/frames/host_program.h"

#include <cstddef>

HostProgram startHost(FilterRequest request, int bitsPerPixel, const std::string& subject) {
    HostProgram host;
    host.bitsPerPixel = bitsPerPixel;
    request.bitsPerPixel = bitsPerPixel;
    host.ring = FrameRing::make(size_t(request.width) * size_t(request.height) * size_t(bitsPerPixel / 8));
    if (host.ring)
        request.ring = host.ring->path();
    host.filter = std::make_unique<FilterProcess>(request, subject);
    if (host.ring && !host.ring->reserve()) {
        host.filter.reset();
        host.ring.reset();
        request.ring.clear();
        host.filter = std::make_unique<FilterProcess>(request, subject);
    }
    return host;
}

void restartHostFor(HostProgram& host, const FilterRequest& request, int bitsPerPixel, const std::string& subject) {
    if (host.filter && host.bitsPerPixel == bitsPerPixel)
        return;
    host.filter.reset();
    host = startHost(request, bitsPerPixel, subject);
}

void endHost(HostProgram& host) {
    host.filter.reset();
    host.ring.reset();
}
