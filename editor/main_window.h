#pragma once

namespace MAINWINDOW {

// Opens the main window and runs it until it is closed.
void RUN();

}  // namespace MAINWINDOW
