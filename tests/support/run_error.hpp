// The run-time error number a piece of code raises (0 when it raises none).
#pragma once

#include <functional>

#include "shared/base/errors.hpp"

namespace tv::testing {

inline int error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const RunError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace tv::testing
