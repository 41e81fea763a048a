#pragma once
// The editor's high-resolution timer: seconds as a double from a steady clock. Tests replace the
// clock with one they drive.

namespace TIMER {

double SECONDS();

// nullptr restores the steady clock.
void SETCLOCKFORTESTS(double (*clock)());

}  // namespace TIMER
