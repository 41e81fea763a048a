#include "editor/main_window.h"
#include "foundation/entry.h"

int main(int argc, char** argv) { return ENTRY::MAIN(argc, argv, MAINWINDOW::RUN); }
