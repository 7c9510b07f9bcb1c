#pragma once
// Stop points: named moments in the middle of a write (a store transaction, an archive file)
// at which a test kills the process, to show what a restart finds. When the environment
// variable VELMORA_STOP_AT names the point, the first thread to pass it writes
// "Stopped at NAME" on standard error and stops the whole process with SIGSTOP; the test waits
// for the stop and sends SIGKILL (a SIGCONT would let it go on). Every other pass, and every
// pass without the variable, costs one comparison. Any thread.
#include <string_view>

namespace platform {

void stopPoint(std::string_view name);

}  // namespace platform
