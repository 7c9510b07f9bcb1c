#pragma once
// Stopping the program on a defect of its build or its own logic (a missing font, a dequeued
// cell of the wrong type): the message goes to the debug log and standard error, then the
// process aborts. Nothing that can happen at run time (network, files, data) comes here.
#include <string_view>

namespace velmora {

[[noreturn]] void stopProgram(std::string_view message);

}  // namespace velmora
