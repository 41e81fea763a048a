#include "editor/main_window.h"
#include "editor/user_games.h"
#include "foundation/entry.h"

int main(int argc, char** argv) {
  return ENTRY::MAIN(argc, argv, [] {
    USERGAMES::PREPARE();  // the user's games folder, when the editor's own folder cannot take games
    MAINWINDOW::RUN();
  });
}
