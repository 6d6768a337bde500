#pragma once

namespace thread {

// What every thread-class failure carries: the class and a fixed message,
// both static texts. Thrown by value through the nested Error classes.
struct GenericError {
    const char* className;
    const char* message;
};

}  // namespace thread
