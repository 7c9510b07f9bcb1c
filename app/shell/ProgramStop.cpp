/*
 * Copies the view into a std::string so %s gets terminated text, and flushes because abort need
 * not flush streams.
 */
#include "app/shell/ProgramStop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/Log.h"

namespace velmora {

void stopProgram(std::string_view message) {
    platform::log(message);
    std::string text(message);
    std::fprintf(stderr, "Fatal error: %s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace velmora
