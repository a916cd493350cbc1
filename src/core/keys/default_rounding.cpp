#include "core/keys/default_rounding.h"

#include <xmmintrin.h>

namespace {

constexpr unsigned int kDefaultControlWord = 0x1F80;

} // namespace

DefaultRounding::DefaultRounding() : hostWord_(_mm_getcsr()) {
    _mm_setcsr(kDefaultControlWord);
}

DefaultRounding::~DefaultRounding() {
    _mm_setcsr(hostWord_);
}
