#pragma once
// The command line shared by programs that show an app (the gallery, the app itself):
//
//   --window | --headless     where to run (default: a window when a display is there)
//   --device phone|tablet     the device preset (default phone)
//   --locale CODE             the locale for the layout direction (default: the environment's)
//   --flow FILE               run a UI flow and exit 0 when it passes, 1 when it fails
//   --out DIR                 where screenshots and view trees go (default flow-output)
//   --dump-view-tree FILE     after launch, write the view tree as JSON and exit
//   --screenshot FILE         after launch, write a PNG of the window and exit
//   --tracking allow|deny|ask the installation's tracking answer: set it (allow, deny) or forget
//                             it so that the app's request prompts (ask); kept otherwise
//   --seconds N               headless without a flow: run N seconds of virtual time, write
//                             <out>/headless.png and exit (default 1)
//
// Returns the process's exit status. Main thread only.
#include "platform/host/Host.h"

namespace platform {

int hostMain(int argc, char** argv, const AppDefinition& app);

}  // namespace platform
