#include "editor/main_window.h"
#include "foundation/entry.h"

int main() { return ENTRY::RUN(MAINWINDOW::RUN); }
