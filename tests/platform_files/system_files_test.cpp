// The system files of the editor (user folders, program file, held and locked files, durable
// writes, run-time libraries), the same cases on Linux and, built for Windows, under Wine: both
// files of each interface must keep what the editor relies on, with UTF-8 names outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "foundation/path_text.h"
#include "foundation/user_folders.h"
#include "platform/library.h"
#include "platform/sys_file.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own whose name has letters outside ASCII, removed at the end.
class SystemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    ASSERT_FALSE(ec);
    const std::string name = "halcyra-Zo\xC3\xAB-\xC3\x9C" "bung-" + std::to_string(SYSFILE::PROCESSID()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = base / PATHTEXT::PATH(name);
    fs::remove_all(dir, ec);
    ASSERT_TRUE(fs::create_directories(dir, ec)) << ec.message();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string utf8(const std::string& leaf) const { return PATHTEXT::UTF8(dir) + "/" + leaf; }
  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST(PathText, KeepsEveryLetterBothWays) {
  const std::string names[] = {"plain.hlv", "\xC3\x9C" "bung.hlv", "Spiele/Zo\xC3\xAB/\xE6\xBC\xA2\xE5\xAD\x97.hlv"};
  for (const std::string& name : names) {
    EXPECT_EQ(PATHTEXT::UTF8(PATHTEXT::PATH(name)), PATHTEXT::UTF8(PATHTEXT::PATH(PATHTEXT::UTF8(PATHTEXT::PATH(name)))));
    EXPECT_EQ(PATHTEXT::UTF8(PATHTEXT::PATH(name).filename()), PATHTEXT::UTF8(fs::path(PATHTEXT::PATH(name)).filename()));
    EXPECT_NE(PATHTEXT::UTF8(PATHTEXT::PATH(name)).find(PATHTEXT::UTF8(PATHTEXT::PATH(name).filename())), std::string::npos)
        << name;
  }
  EXPECT_EQ(PATHTEXT::UTF8(PATHTEXT::PATH("\xC3\x9C" "bung.hlv")), "\xC3\x9C" "bung.hlv");
}

TEST(UserFolders, AreThereAndTakeTheEditorsFolder) {
  const fs::path bases[] = {USERFOLDERS::CONFIGHOME(), USERFOLDERS::STATEHOME(), USERFOLDERS::DATAHOME()};
  for (const fs::path& base : bases) {
    EXPECT_TRUE(base.is_absolute()) << PATHTEXT::UTF8(base);
    const fs::path folder = USERFOLDERS::EDITORFOLDER(base);
    ASSERT_FALSE(folder.empty()) << PATHTEXT::UTF8(base);
    std::error_code ec;
    EXPECT_TRUE(fs::is_directory(folder, ec));
    EXPECT_EQ(folder.parent_path(), base);
  }
  // Settings, state and the user's games are three places.
  EXPECT_NE(bases[0], bases[1]);
  EXPECT_NE(bases[1], bases[2]);
}

TEST(ProgramFile, IsThisTestsOwnFile) {
  const fs::path self = PROGRAMFILE::PATH();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(self.is_absolute());
  EXPECT_EQ(self.stem().string(), "system_files_tests");
  std::error_code ec;
  EXPECT_TRUE(fs::is_regular_file(self, ec));
}

TEST_F(SystemFiles, WriteReplaceLeavesTheNewContentAndNoTemporary) {
  const std::string file = utf8("Zo\xC3\xAB.hlv"), temp = utf8("Zo\xC3\xAB.hlv.tmp");
  ASSERT_TRUE(SYSFILE::WRITEREPLACE(temp.c_str(), file.c_str(), "first", 5));
  ASSERT_TRUE(SYSFILE::WRITEREPLACE(temp.c_str(), file.c_str(), "second\0x", 8));
  EXPECT_EQ(contents(PATHTEXT::PATH(file)), std::string("second\0x", 8));
  std::error_code ec;
  EXPECT_FALSE(fs::exists(PATHTEXT::PATH(temp), ec));
  // The one file in the folder carries its name, letter for letter.
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    ++files;
    EXPECT_EQ(PATHTEXT::UTF8(e.path().filename()), "Zo\xC3\xAB.hlv");
  }
  EXPECT_EQ(files, 1);
  // A temporary that cannot be made: false, and the file stays as it was.
  const std::string nowhere = utf8("missing-folder/x.tmp");
  EXPECT_FALSE(SYSFILE::WRITEREPLACE(nowhere.c_str(), file.c_str(), "third", 5));
  EXPECT_EQ(contents(PATHTEXT::PATH(file)), std::string("second\0x", 8));
}

TEST_F(SystemFiles, AppendToWritesOnlyAnExistingFile) {
  const std::string log = utf8("\xC3\x9C" "bung.log"), missing = utf8("missing.log");
  SYSFILE::WRITEREPLACE(utf8("t").c_str(), log.c_str(), "a\n", 2);
  SYSFILE::APPENDTO(log.c_str(), "b\r\n", 3);
  SYSFILE::APPENDTO(missing.c_str(), "c", 1);
  EXPECT_EQ(contents(PATHTEXT::PATH(log)), "a\nb\r\n");
  std::error_code ec;
  EXPECT_FALSE(fs::exists(PATHTEXT::PATH(missing), ec));
}

TEST_F(SystemFiles, HeldFileReadsReplacesAndAppends) {
  const fs::path note = dir / PATHTEXT::PATH("recovery-\xC3\xAB.lock");
  const SYSFILE::FD fd = SYSFILE::OPEN(note);
  ASSERT_NE(fd, SYSFILE::NONE);
  ASSERT_TRUE(SYSFILE::LOCK(fd, false));
  EXPECT_TRUE(SYSFILE::REPLACE(fd, "game a long first name\n"));
  EXPECT_TRUE(SYSFILE::REPLACE(fd, "game b\n"));  // shorter: nothing of the first is left
  EXPECT_TRUE(SYSFILE::APPEND(fd, "crash x\t2\n", 10));
  EXPECT_EQ(SYSFILE::READ(fd, 65536), "game b\ncrash x\t2\n");
  SYSFILE::CLOSE(fd);
  EXPECT_EQ(contents(note), "game b\ncrash x\t2\n");
}

TEST_F(SystemFiles, MustBeNewFailsOnAnExistingFileAndSaysSo) {
  const fs::path file = dir / "note.lock";
  bool existed = true;
  const SYSFILE::FD first = SYSFILE::OPEN(file, true, &existed);
  ASSERT_NE(first, SYSFILE::NONE);
  EXPECT_FALSE(existed);
  EXPECT_EQ(SYSFILE::OPEN(file, true, &existed), SYSFILE::NONE);
  EXPECT_TRUE(existed);
  // Not new: one more opening of the same file.
  const SYSFILE::FD again = SYSFILE::OPEN(file, false, &existed);
  EXPECT_NE(again, SYSFILE::NONE);
  SYSFILE::CLOSE(again);
  SYSFILE::CLOSE(first);
  // A folder that is not there: failed, but not because the file existed.
  EXPECT_EQ(SYSFILE::OPEN(dir / "missing" / "x.lock", true, &existed), SYSFILE::NONE);
  EXPECT_FALSE(existed);
}

// Two openings stand for two editors: the lock is held by one opening until it is closed.
TEST_F(SystemFiles, LockIsHeldByOneOpeningUntilClosed) {
  const fs::path file = dir / PATHTEXT::PATH("recent-\xC3\x9C.lock");
  const SYSFILE::FD a = SYSFILE::OPEN(file), b = SYSFILE::OPEN(file);
  ASSERT_NE(a, SYSFILE::NONE);
  ASSERT_NE(b, SYSFILE::NONE);
  EXPECT_TRUE(SYSFILE::LOCK(a, false));
  EXPECT_FALSE(SYSFILE::LOCK(b, false));
  SYSFILE::CLOSE(a);
  EXPECT_TRUE(SYSFILE::LOCK(b, true));
  const SYSFILE::FD c = SYSFILE::OPEN(file);
  EXPECT_FALSE(SYSFILE::LOCK(c, false));
  SYSFILE::CLOSE(c);
  SYSFILE::CLOSE(b);
}

// What the next editor's offer relies on: a note removed by its editor, or removed and made anew,
// is no longer the file that an earlier opening holds.
TEST_F(SystemFiles, NamesTellsWhetherTheOpenFileIsStillThere) {
  const fs::path note = dir / "recovery-1-1.lock";
  const SYSFILE::FD held = SYSFILE::OPEN(note);
  ASSERT_NE(held, SYSFILE::NONE);
  EXPECT_TRUE(SYSFILE::NAMES(held, note));
  EXPECT_FALSE(SYSFILE::NAMES(held, dir / "other.lock"));
  std::error_code ec;
  EXPECT_TRUE(fs::remove(note, ec)) << ec.message();  // removed by name while held
#ifndef _WIN32
  // Windows keeps the name until the last handle closes (Wine too; Windows 10 on NTFS lets it go at
  // once): there the copy, which its editor removes before the note, tells a released note.
  EXPECT_FALSE(SYSFILE::NAMES(held, note));
  const SYSFILE::FD madeWhileHeld = SYSFILE::OPEN(note);
  EXPECT_FALSE(SYSFILE::NAMES(held, note));
  EXPECT_TRUE(SYSFILE::NAMES(madeWhileHeld, note));
  SYSFILE::CLOSE(madeWhileHeld);
  fs::remove(note, ec);
#endif
  SYSFILE::CLOSE(held);
  EXPECT_FALSE(fs::exists(note, ec));
  // Made anew under the same name: the new opening names it.
  const SYSFILE::FD anew = SYSFILE::OPEN(note);
  ASSERT_NE(anew, SYSFILE::NONE);
  EXPECT_TRUE(SYSFILE::NAMES(anew, note));
  SYSFILE::CLOSE(anew);
}

TEST_F(SystemFiles, LibraryLoadsFromAFolderWithLettersOutsideAscii) {
  std::error_code ec;
  const fs::path source = PROGRAMFILE::PATH().parent_path() / PROBE_LIBRARY;
  const fs::path folder = dir / PATHTEXT::PATH("Werkzeuge \xC3\x84");
  fs::create_directories(folder, ec);
  ASSERT_TRUE(fs::copy_file(source, folder / PROBE_LIBRARY, ec)) << ec.message() << " " << source.string();
  const std::string path = PATHTEXT::UTF8(folder / PROBE_LIBRARY);

  void* loaded = LIBRARY::LOAD(path);
  ASSERT_NE(loaded, nullptr) << LIBRARY::LASTERROR();
  using PROBE = int (*)();
  auto probe = reinterpret_cast<PROBE>(LIBRARY::SYMBOL(loaded, "PROBECOUNT"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe(), 1);
  EXPECT_EQ(probe(), 2);
  EXPECT_EQ(LIBRARY::SYMBOL(loaded, "NOSUCHEXPORT"), nullptr);

  // A private copy is a library of its own: its count starts again.
  void* copy = LIBRARY::LOADPRIVATE(path);
  ASSERT_NE(copy, nullptr) << LIBRARY::LASTERROR();
  EXPECT_NE(copy, loaded);
  auto copyProbe = reinterpret_cast<PROBE>(LIBRARY::SYMBOL(copy, "PROBECOUNT"));
  ASSERT_NE(copyProbe, nullptr);
  EXPECT_EQ(copyProbe(), 1);
  EXPECT_EQ(probe(), 3);
  LIBRARY::RELEASE(copy);
  LIBRARY::RELEASE(loaded);
}

TEST_F(SystemFiles, LibraryThatIsNoneFailsWithAReason) {
  const std::string notALibrary = utf8("Zo\xC3\xAB.dll");
  SYSFILE::WRITEREPLACE(utf8("t").c_str(), notALibrary.c_str(), "not a library", 13);
  const std::string cases[] = {notALibrary, utf8("missing.dll")};
  for (const std::string& path : cases) {
    EXPECT_EQ(LIBRARY::LOAD(path), nullptr) << path;
    EXPECT_FALSE(LIBRARY::LASTERROR().empty()) << path;
  }
  EXPECT_EQ(LIBRARY::LOAD(""), nullptr);
}

}  // namespace
