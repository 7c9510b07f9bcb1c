#pragma once
// For start-up benchmarks: when the environment variable VELMORA_FIRST_FRAME_FD names an open
// file descriptor, the host writes one line to it as soon as the first frame of the app's window
// has been drawn (presented in a window; drawn off screen at the device's scale headless):
//
//   first-frame <CLOCK_MONOTONIC nanoseconds>
//
// and nothing more for the rest of the run. Without the variable nothing is drawn or written
// for it. Main thread only.
namespace platform::FirstFrameReport {

// True until the first frame has been reported, when a report was asked for.
bool pending();
// Reports the frame just drawn (the first call only).
void frameDrawn();

}  // namespace platform::FirstFrameReport
