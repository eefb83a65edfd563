#pragma once
// The exception guard: every callback, routine step and bound operation runs inside it. An exception
// stops that one call, is logged as "Exception in Class.Method: what()", and the frame goes on.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/core/Log.h"

namespace eng {

void LogException(std::string_view className, std::string_view method, const std::exception_ptr& error);

/// `className()` gives the class name, asked only when there is something to log (a loop over every
/// behaviour of the frame need not look each one's name up).
template <class Name, class F>
requires std::is_invocable_r_v<std::string_view, Name&>
bool Guarded(Name&& className, std::string_view method, F&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        LogException(className(), method, std::current_exception());
        return false;
    }
}

template <class F>
bool Guarded(std::string_view className, std::string_view method, F&& fn) {
    return Guarded([className] { return className; }, method, std::forward<F>(fn));
}

} // namespace eng
