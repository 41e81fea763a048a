/*
 * Pins down the text of log lines, the error flag and what opening a log does to the file. The log
 * is global state, so each test begins with a LogCapture or RESETFORTESTS, and the flag then
 * starts at 0.
 */
#include <gtest/gtest.h>

#include "foundation/log.h"
#include "test_support.h"

namespace {

// One-digit values, so that the padding shows: 9, 5 and 7 must come out as 09:05:07.
std::tm nineOhFive() {
  std::tm t{};
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

TEST(Log, LinesCarryLevelZeroPaddedTimeAndTag) {
  testsupport::LogCapture log;
  LOG::SETCLOCKFORTESTS(nineOhFive);
  LOG::INFO("INIT_GL", "GL Init finished");
  LOG::ERROR("TEXTURE.LOADBMP", "File " + LOG::QUOTED("a.bmp") + " not found");
  // INFO is padded to the five letters of ERROR, which keeps the times in one column.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[INFO ] 09:05:07 [INIT_GL]: GL Init finished",
                             "[ERROR] 09:05:07 [TEXTURE.LOADBMP]: File \"a.bmp\" not found",
                         }));
  EXPECT_EQ(log.text().back(), '\n');
  EXPECT_EQ(log.text().substr(log.text().size() - 2), "\r\n");
}

TEST(Log, ErrorFlagIsSetByErrorLinesOnlyAndStays) {
  testsupport::LogCapture log;
  EXPECT_EQ(LOG::HASERROR(), 0);
  // WRITE adds no level, time or tag: the line comes back below exactly as given.
  LOG::WRITE("======== Start Halcyra Particle Editor ========", 0);
  LOG::INFO("T", "fine");
  EXPECT_EQ(LOG::HASERROR(), 0);
  LOG::ERROR("T", "bad");
  EXPECT_EQ(LOG::HASERROR(), -1);
  LOG::INFO("T", "fine again");
  EXPECT_EQ(LOG::HASERROR(), -1);
  EXPECT_EQ(log.lines().front(), "======== Start Halcyra Particle Editor ========");
}

TEST(Log, OpenEmptiesTheFileAndALostLineStillSetsTheFlag) {
  testsupport::TempDir dir;
  LOG::RESETFORTESTS();
  testsupport::writeFile(dir.file("run.log"), "old run\r\n");
  LOG::OPEN(dir.file("run.log"));
  EXPECT_EQ(testsupport::readFile(dir.file("run.log")), "");
  LOG::OPEN(dir.file("missing-folder/run.log"));  // cannot be created
  // The line has no file to go to, yet the flag must still report the error.
  LOG::ERROR("T", "lost");
  EXPECT_EQ(LOG::HASERROR(), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing-folder")));
  LOG::RESETFORTESTS();
}

}  // namespace
