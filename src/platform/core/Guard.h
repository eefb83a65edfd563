#pragma once
// The exception guard: every callback, routine step and bound operation runs inside it. An exception
// stops that one call, is logged as "Exception in Class.Method: what()", and the frame goes on.
#include <exception>
#include <string>
#include <string_view>

#include "platform/core/Log.h"

namespace eng {

void LogException(std::string_view className, std::string_view method, const std::exception_ptr& error);

template <class F>
bool Guarded(std::string_view className, std::string_view method, F&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        LogException(className, method, std::current_exception());
        return false;
    }
}

} // namespace eng
