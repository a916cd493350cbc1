// The SSE settings the module's floating-point arithmetic assumes, for the
// length of one scope: round to nearest, every exception masked, denormals
// kept. A host's own settings (another rounding mode, flushing, unmasked
// exceptions) must not change a result or trap; its word is put back.
#pragma once

class DefaultRounding {
public:
    DefaultRounding();
    ~DefaultRounding();
    DefaultRounding(const DefaultRounding&) = delete;
    DefaultRounding& operator=(const DefaultRounding&) = delete;

private:
    unsigned int hostWord_;
};
