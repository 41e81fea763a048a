#include "editor/main_window.h"
#include "editor/user_games.h"
#include "foundation/entry.h"
#include "record/record_main.h"

int main(int argc, char** argv) {
  // Recording from the command line needs no window: it runs on its own.
  if (RECORD::WANTED(argc, argv)) return RECORD::MAIN(argc, argv);
  return ENTRY::MAIN(argc, argv, [] {
    USERGAMES::PREPARE();  // the user's games folder, when the editor's own folder cannot take games
    MAINWINDOW::RUN();
  });
}
