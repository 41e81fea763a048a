// File > Record... in the main window (a real hidden GL window), driven through the dialog layer as
// a user would: the settings and their defaults, the progress dialog run by the loop's passes, Cancel
// leaving nothing behind, and a finished recording named in the status line.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/record_dialog.h"
#include "editor/resources.h"
#include "editor/status_line.h"
#include "editor_fixture.h"
#include "gl_test_context.h"
#include "platform/sim_clock.h"
#include "render/frame_renderer.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;
using namespace RESOURCE;

const char* const GAME_PLAIN =
    "<version = 2>\r\n<width = 160>\r\n<hight = 120>\r\n<StartLevel = \"First\">\r\n"
    "<First>\r\n <NextLevel = \"Plain\">\r\n</First>\r\n"
    "<Plain>\r\n <NextLevel = \"\">\r\n</Plain>\r\n";

// The recording's hidden temporaries beside a file (".NAME.XXXXXX.part").
std::vector<std::string> partsOf(const std::string& file) {
  std::vector<std::string> parts;
  const std::string prefix = "." + fs::path(file).filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) parts.push_back(name);
  }
  return parts;
}

class RecordDialogTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    MAINWINDOW::sdlWindow = gl.window().sdlWindow();
    main = MAINWINDOW::OPEN(800, 600);
    ASSERT_NE(main, nullptr) << log.text();
    game = writeGame("plain.hlv", GAME_PLAIN);
    ASSERT_TRUE(MAINWINDOW::OPENGAME(game));
    const std::vector<std::string> levels = entries(MAINWINDOW::panelWindow, IDC_LEVELS);
    const auto plain = std::find(levels.begin(), levels.end(), "Plain");
    ASSERT_NE(levels.end(), plain);
    DIALOG::USERSELECT(MAINWINDOW::panelWindow, IDC_LEVELS, static_cast<int32_t>(plain - levels.begin()));  // the level shown
    ASSERT_EQ("Plain", DIALOG::GETTEXT(MAINWINDOW::panelWindow, IDC_LEVELS));
  }
  void TearDown() override {
    DIALOG::SETPUMP(nullptr);
    if (DIALOG::ISWINDOW(main)) DIALOG::SEND(main, DIALOG::MSG_CLOSE);
    MAINWINDOW::sdlWindow = nullptr;
    EditorFixture::TearDown();
  }

  // The user: fills the settings with a GIF of the file, then in the progress dialog lets the loop's
  // passes record until cancelAt frames (never, for -1), reading the progress as it goes.
  void record(const std::string& file, int cancelAt, const std::string& seconds, const std::string& width = "96",
              const std::string& height = "64") {
    DIALOG::SETPUMP([this, file, cancelAt, seconds, width, height] {
      DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
      ASSERT_NE(nullptr, modal);
      if (modal->def->id == IDD_RECORD) {
        settings = {DIALOG::GETTEXT(modal, IDC_RECLEVEL), DIALOG::GETTEXT(modal, IDC_RECSTART),
                    DIALOG::GETTEXT(modal, IDC_RECSECONDS), DIALOG::GETTEXT(modal, IDC_RECFPS),
                    DIALOG::GETTEXT(modal, IDC_RECWIDTH), DIALOG::GETTEXT(modal, IDC_RECHEIGHT),
                    DIALOG::GETTEXT(modal, IDC_RECSEED), fs::path(DIALOG::GETTEXT(modal, IDC_RECFILE)).filename().string()};
        DIALOG::USERSELECT(modal, IDC_RECFORMAT, 2);  // animated GIF
        gifName = fs::path(DIALOG::GETTEXT(modal, IDC_RECFILE)).filename().string();
        DIALOG::USEREDIT(modal, IDC_RECSECONDS, seconds);
        DIALOG::USERSELECT(modal, IDC_RECSIZE, 1);  // 1280 x 720
        DIALOG::USEREDIT(modal, IDC_RECWIDTH, width);  // then typed over
        DIALOG::USEREDIT(modal, IDC_RECHEIGHT, height);
        DIALOG::USEREDIT(modal, IDC_RECFILE, file);
        DIALOG::USERCLICK(modal, DIALOG::IDOK);
        return;
      }
      ASSERT_EQ(IDD_RECORDING, modal->def->id);
      ++passes;
      progress.push_back(DIALOG::GETTEXT(modal, IDC_RECFRAME));
      pausedWhileRecording = pausedWhileRecording && SIMCLOCK::PAUSED();
      if (cancelAt >= 0 && progress.size() > 1 && !partsOf(file).empty()) partSeen = true;
      if (cancelAt >= 0 && passes > cancelAt) {
        DIALOG::USERCLICK(modal, DIALOG::IDCANCEL);
        return;
      }
      MAINWINDOW::passHook();  // as the loop's pass ends
    });
    DIALOG::USERMENU(main, CMD_RECORD);
    DIALOG::SETPUMP(nullptr);
  }

  testsupport::GlTestContext gl{320, 240};
  DIALOG::WINDOW* main = nullptr;
  std::string game;
  std::vector<std::string> settings;
  std::string gifName;
  std::vector<std::string> progress;
  int passes = 0;
  bool partSeen = false;
  bool pausedWhileRecording = true;
};

// F12 twice in one second: the second picture gets a number, never the first one's file.
TEST(PictureFile, APictureNeverTakesTheNameOfAFileThatIsThere) {
  testsupport::TempDir dir;
  const struct {
    std::vector<std::string> there;  // files in the folder before
    std::string named;
  } cases[] = {
      {{}, "nebula-20270105-101500.png"},
      {{"nebula-20270105-101500.png"}, "nebula-20270105-101500-2.png"},
      {{"nebula-20270105-101500.png", "nebula-20270105-101500-2.png"}, "nebula-20270105-101500-3.png"},
      {{"nebula-20270105-101459.png"}, "nebula-20270105-101500.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    fs::remove_all(dir.path() / "pictures");
    fs::create_directories(dir.path() / "pictures");
    for (const std::string& file : c.there) testsupport::writeFile((dir.path() / "pictures" / file).string(), "png");
    EXPECT_EQ(RECORDDIALOG::PICTUREFILE(dir.path() / "pictures", "nebula", "20270105-101500"),
              dir.path() / "pictures" / c.named);
  }
  // A link that names nothing is a name taken too: writing through it would make a file elsewhere.
  fs::create_symlink(dir.path() / "nowhere.png", dir.path() / "pictures" / "nebula-20270105-101500.png");
  EXPECT_EQ(RECORDDIALOG::PICTUREFILE(dir.path() / "pictures", "nebula", "20270105-101500").filename(),
            "nebula-20270105-101500-2.png");
}

TEST_F(RecordDialogTest, TheSettingsStartFromTheLevelShownAndARecordingNamesItsFileInTheStatusLine) {
  const std::string file = dir.file("clip.gif");
  record(file, -1, "2");
  EXPECT_EQ((std::vector<std::string>{"Plain", "0", "10", "30", "160", "120", "1", "plain-Plain.mp4"}), settings);
  EXPECT_EQ("plain-Plain.gif", gifName);  // the format's choice changes the name's ending
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ("Frame 0 of 60 to clip.gif", progress.front());
  ASSERT_TRUE(fs::exists(file)) << log.text();
  EXPECT_TRUE(pausedWhileRecording);
  EXPECT_FALSE(SIMCLOCK::PAUSED()) << "the live view runs again";
  EXPECT_EQ("Recorded " + file, RECORDDIALOG::NOTICE());
  const std::vector<std::string> pieces = STATUSLINE::PIECES();
  EXPECT_NE(pieces.end(), std::find(pieces.begin(), pieces.end(), "Recorded " + file));
  EXPECT_TRUE(log.contains("[RECORD]: recorded 60 frames of level \"Plain\" to " + file));
  // Only the recording: no partial file beside it.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".part"));
}

TEST_F(RecordDialogTest, CancelMidWayRemovesThePartialFileAndTheLiveViewRunsAgain) {
  const std::string file = dir.file("cut.gif");
  record(file, 3, "600");  // far more than three passes can record
  EXPECT_EQ(4, passes);
  EXPECT_TRUE(partSeen) << "the recording was under way";
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(partsOf(file).empty());
  EXPECT_FALSE(SIMCLOCK::PAUSED());
  EXPECT_EQ("Recording cancelled", RECORDDIALOG::NOTICE());
  EXPECT_NE(nullptr, RENDER::currentLevel);
}

// A GIF's finish (its palette pass) runs on the encoder's threads: the loop's passes go on meanwhile,
// the progress dialog open and saying so, and the file is there at the end.
TEST_F(RecordDialogTest, TheLoopRunsOnWhileAGifFinishesWithTheProgressDialogOpen) {
  const std::string file = dir.file("wide.gif");
  record(file, -1, "1", "1280", "720");
  ASSERT_TRUE(fs::exists(file)) << log.text();
  const auto finishing = std::count_if(progress.begin(), progress.end(),
                                       [](const std::string& text) { return text.find(", finishing") != std::string::npos; });
  EXPECT_GE(finishing, 2) << "passes of the loop while the GIF finished";
  EXPECT_EQ("Frame 30 of 30 to wide.gif, finishing", progress.back());
  EXPECT_EQ("Recorded " + file, RECORDDIALOG::NOTICE());
}

// The settings as a user changes them: the Format and the file's extension follow each other, a name
// without one gets the Format's, the Size list says "Custom" for typed numbers, the settings come
// back the next time, and a file that is there is replaced only when the user says so.
TEST_F(RecordDialogTest, FormatAndExtensionFollowEachOtherSettingsAreKeptAndAnExistingFileAsks) {
  int opened = 0;
  std::vector<std::string> seen;   // what the user saw, in order
  int answer = 1;                  // the Replace question's button: 0 Replace, 1 Cancel
  DIALOG::SETPUMP([&] {
    DIALOG::WINDOW* modal = DIALOG::ACTIVEMODAL();
    ASSERT_NE(nullptr, modal);
    if (modal->def->id == IDD_MESSAGE) {
      seen.push_back("message: " + DIALOG::GETTEXT(modal, IDC_MESSAGETEXT));
      DIALOG::USERCLICK(modal, answer == 0 ? DIALOG::IDOK : IDC_MESSAGEBUTTON + answer);
      return;
    }
    if (modal->def->id == IDD_RECORDING) {
      MAINWINDOW::passHook();
      return;
    }
    ASSERT_EQ(IDD_RECORD, modal->def->id);
    const auto format = [&] { return DIALOG::GETSELECTION(modal, IDC_RECFORMAT); };
    const auto file = [&] { return fs::path(DIALOG::GETTEXT(modal, IDC_RECFILE)).filename().string(); };
    ++opened;
    if (opened == 1) {
      DIALOG::USEREDIT(modal, IDC_RECFILE, dir.file("last.webm"));
      EXPECT_EQ(1, format()) << "the Format follows the extension";
      DIALOG::USERSELECT(modal, IDC_RECFORMAT, 2);
      EXPECT_EQ("last.gif", file()) << "the extension follows the Format";
      DIALOG::USEREDIT(modal, IDC_RECFILE, dir.file("last.PNG"));
      EXPECT_EQ(3, format());
      DIALOG::USEREDIT(modal, IDC_RECFILE, dir.file("shot-%03d.png"));
      EXPECT_EQ(4, format());
      DIALOG::USERSELECT(modal, IDC_RECFORMAT, 2);
      DIALOG::USEREDIT(modal, IDC_RECFILE, dir.file("last"));
      EXPECT_EQ(2, format()) << "a name without an extension leaves the Format";
      DIALOG::USEREDIT(modal, IDC_RECWIDTH, "97");
      EXPECT_EQ("Custom", DIALOG::GETTEXT(modal, IDC_RECSIZE));
      DIALOG::USEREDIT(modal, IDC_RECWIDTH, "1280");
      DIALOG::USEREDIT(modal, IDC_RECHEIGHT, "720");
      EXPECT_EQ("1280 x 720", DIALOG::GETTEXT(modal, IDC_RECSIZE));
      DIALOG::USEREDIT(modal, IDC_RECWIDTH, "96");
      DIALOG::USEREDIT(modal, IDC_RECHEIGHT, "64");
      DIALOG::USEREDIT(modal, IDC_RECSECONDS, "0.5");
      DIALOG::USEREDIT(modal, IDC_RECSEED, "7");
      DIALOG::USERCLICK(modal, DIALOG::IDOK);
      return;
    }
    // Opened again: the last settings, the name with the Format's extension it was given.
    seen.push_back("settings: " + DIALOG::GETTEXT(modal, IDC_RECSECONDS) + " s, " + DIALOG::GETTEXT(modal, IDC_RECWIDTH) + " x " +
                   DIALOG::GETTEXT(modal, IDC_RECHEIGHT) + " (" + DIALOG::GETTEXT(modal, IDC_RECSIZE) + "), seed " +
                   DIALOG::GETTEXT(modal, IDC_RECSEED) + ", format " + std::to_string(format()) + ", " + file());
    if (opened == 2) {
      DIALOG::USERCLICK(modal, DIALOG::IDOK);  // asks; Cancel goes back to the settings
      if (DIALOG::ISWINDOW(modal)) DIALOG::USERCLICK(modal, DIALOG::IDCANCEL);
      return;
    }
    answer = 0;
    DIALOG::USEREDIT(modal, IDC_RECSECONDS, "0.2");
    DIALOG::USERCLICK(modal, DIALOG::IDOK);  // asks; Replace records
  });
  DIALOG::USERMENU(main, CMD_RECORD);
  const std::string file = dir.file("last.gif");
  ASSERT_TRUE(fs::exists(file)) << log.text();
  const std::string first = testsupport::readFile(file);
  DIALOG::USERMENU(main, CMD_RECORD);
  EXPECT_EQ(first, testsupport::readFile(file)) << "Cancel kept the file";
  DIALOG::USERMENU(main, CMD_RECORD);
  DIALOG::SETPUMP(nullptr);
  EXPECT_NE(first, testsupport::readFile(file)) << "Replace replaced it";
  EXPECT_EQ((std::vector<std::string>{"settings: 0.5 s, 96 x 64 (Custom), seed 7, format 2, last.gif", "message: Replace last.gif?",
                                      "settings: 0.5 s, 96 x 64 (Custom), seed 7, format 2, last.gif", "message: Replace last.gif?"}),
            seen);
}

}  // namespace
}  // namespace editortest
