#pragma once
// The editor's resources as tables: the main window (dialog 1000) with its menu (10000), the level
// panel (dialog 1100), the music chooser (dialog 1200), the file chooser of our own (dialog 1300)
// and the window icon (icon 1).
#include <cstdint>

#include "platform/dialog_layer.h"
#include "platform/window_icon.h"

namespace RESOURCE {

// Main window.
constexpr int32_t IDD_MAIN = 1000;
constexpr int32_t IDC_VIEW = 1001;
constexpr int32_t IDM_MAIN = 10000;
constexpr int32_t CMD_NEW = 10001;
constexpr int32_t CMD_OPEN = 10002;
constexpr int32_t CMD_SAVE = 10003;
constexpr int32_t CMD_SAVEAS = 10004;
constexpr int32_t CMD_EXIT = 10005;
constexpr int32_t CMD_RECORD = 10006;
// File > Recent: the recent games, newest first, in items CMD_RECENT .. CMD_RECENT + 7.
constexpr int32_t CMD_RECENT = 10011;
// Edit menu.
constexpr int32_t CMD_UNDO = 10101;
constexpr int32_t CMD_REDO = 10102;
// View > Zoom: the interface larger, smaller, at its own size.
constexpr int32_t CMD_ZOOMIN = 10211;
constexpr int32_t CMD_ZOOMOUT = 10212;
constexpr int32_t CMD_ZOOMRESET = 10213;
// View menu.
constexpr int32_t CMD_STATISTICS = 10201;
// View > Timeline: the strip of keys under the view, shown while the level has keys.
constexpr int32_t CMD_TIMELINE = 10202;

// Level panel.
constexpr int32_t IDD_PANEL = 1100;
constexpr int32_t IDC_LEVELS = 1101;
constexpr int32_t IDC_ADDLEVEL = 1102;
constexpr int32_t IDC_DELETELEVEL = 1103;
constexpr int32_t IDC_TOOLS = 1104;
constexpr int32_t IDC_ADDTOOL = 1105;
constexpr int32_t IDC_INSTANCES = 1106;
constexpr int32_t IDC_DELETETOOL = 1107;
constexpr int32_t IDC_PARAMS = 1108;
constexpr int32_t IDC_VALUE = 1109;
constexpr int32_t IDC_NAME = 1110;
constexpr int32_t IDC_NEXT = 1111;
constexpr int32_t IDC_HIGHTLABEL = 1112;
constexpr int32_t IDC_MUSIC = 1113;
constexpr int32_t IDC_FIRSTLEVEL = 1114;
constexpr int32_t IDC_WIDTH = 1115;
constexpr int32_t IDC_HIGHT = 1116;
constexpr int32_t IDC_CHOOSEMUSIC = 1117;
// The parameter inspector below the instance list: row i has the label IDC_INSPECTNAME + i and the
// value field IDC_INSPECTVALUE + i.
constexpr int32_t INSPECTROWS = 10;
constexpr int32_t IDC_INSPECTNAME = 1130;
constexpr int32_t IDC_INSPECTVALUE = 1150;
// Row i's key button, IDC_INSPECTKEY + i: a key of the parameter at the level's time with its value.
constexpr int32_t IDC_INSPECTKEY = 1170;

// Toolbar of the live view, a child of the main window above the view.
constexpr int32_t IDD_TOOLBAR = 1400;
constexpr int32_t IDC_PAUSE = 1401;
constexpr int32_t IDC_STEP = 1402;
constexpr int32_t IDC_RESTART = 1403;
constexpr int32_t IDC_SPEED = 1404;
// At the toolbar's right end: the view's zoom, and the button that fits the game again.
constexpr int32_t IDC_ZOOMTEXT = 1420;
constexpr int32_t IDC_FIT = 1421;
constexpr int32_t IDC_EDITRESTARTS = 1405;  // check box: a parameter change restarts the level
constexpr int32_t IDC_SEED = 1406;
constexpr int32_t IDC_NEWSEED = 1407;       // the die: a new seed picked at random
constexpr int32_t IDC_TIME = 1408;          // the level's time, a trackbar that seeks

// Music chooser.
constexpr int32_t IDD_MUSIC = 1200;
constexpr int32_t IDC_SONGS = 1201;
constexpr int32_t IDC_SONGOPEN = 1202;  // takes the selected song

// File chooser.
constexpr int32_t IDD_FILE = 1300;
constexpr int32_t IDC_FOLDER = 1301;
constexpr int32_t IDC_ENTRIES = 1302;
constexpr int32_t IDC_FILENAME = 1303;
constexpr int32_t IDC_FILETYPE = 1304;
constexpr int32_t IDC_FILEMESSAGE = 1305;

// The question before unsaved changes are lost: Save (IDOK), Don't Save, Cancel (IDCANCEL).
constexpr int32_t IDD_SAVECHANGES = 1400;
constexpr int32_t IDC_SAVEQUESTION = 1401;
constexpr int32_t IDC_DONTSAVE = 1402;

// The offer of a recovery copy found at start: Open Recovered, Discard.
constexpr int32_t IDD_RECOVERY = 1500;
constexpr int32_t IDC_RECOVERYTEXT = 1501;
constexpr int32_t IDC_OPENRECOVERED = 1502;
constexpr int32_t IDC_DISCARD = 1503;
constexpr int32_t IDC_RECOVERYGAME = 1504;   // the game's name and the time of its last change
constexpr int32_t IDC_RECOVERYCRASH = 1505;  // the tool that was running when its editor crashed

// A message with buttons (editor/message_box.h): its text, and buttons IDOK, IDC_MESSAGEBUTTON + 1 ...
constexpr int32_t IDD_MESSAGE = 1600;
constexpr int32_t IDC_MESSAGETEXT = 1601;
constexpr int32_t IDC_MESSAGEBUTTON = 1610;

// File > Record...: the recording's settings, and its progress with Cancel.
constexpr int32_t IDD_RECORD = 1700;
constexpr int32_t IDC_RECLEVEL = 1701;
constexpr int32_t IDC_RECSTART = 1702;
constexpr int32_t IDC_RECSECONDS = 1703;
constexpr int32_t IDC_RECFPS = 1704;
constexpr int32_t IDC_RECSIZE = 1705;
constexpr int32_t IDC_RECWIDTH = 1706;
constexpr int32_t IDC_RECHEIGHT = 1707;
constexpr int32_t IDC_RECFORMAT = 1708;
constexpr int32_t IDC_RECSEED = 1709;
constexpr int32_t IDC_RECFILE = 1710;
constexpr int32_t IDC_RECCHOOSE = 1711;
constexpr int32_t IDD_RECORDING = 1750;
constexpr int32_t IDC_RECFRAME = 1751;
constexpr int32_t IDC_RECLEFT = 1752;

const DIALOG::DIALOGDEF& MAINDIALOG();
const DIALOG::MENUDEF& MAINMENU();
const DIALOG::DIALOGDEF& PANELDIALOG();
const DIALOG::DIALOGDEF& TOOLBARDIALOG();
const DIALOG::DIALOGDEF& MUSICDIALOG();
// The file chooser's table; its caption is the title the caller gives.
const DIALOG::DIALOGDEF& FILEDIALOG();

const DIALOG::DIALOGDEF& SAVECHANGESDIALOG();
const DIALOG::DIALOGDEF& RECOVERYDIALOG();
const DIALOG::DIALOGDEF& RECORDSETTINGSDIALOG();
const DIALOG::DIALOGDEF& RECORDPROGRESSDIALOG();

// Icon 1: the picture made at build time.
platform::ICONIMAGE ICON1();

}  // namespace RESOURCE
