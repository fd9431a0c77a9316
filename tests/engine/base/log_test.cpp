/*
 * Checks that a LogCapture sees lines written through the free log functions, can match part of a
 * line and narrow by level, and that level names parse or are refused.
 */
#include <engine/log.h>

#include <gtest/gtest.h>

namespace {

TEST(Log, CaptureSeesLinesWithLevelsAndTheLevelFilter) {
    engine::LogCapture capture;
    engine::log::Info("hello");
    engine::log::Error("broken thing");
    EXPECT_TRUE(capture.Contains("hello", engine::LogLevel::Info));
    EXPECT_TRUE(capture.Contains("broken", engine::LogLevel::Error));
    EXPECT_FALSE(capture.Contains("hello", engine::LogLevel::Error));

    engine::log::SetLevel(engine::LogLevel::Error);
    // Below the Error level just set, so it must not reach the capture.
    engine::log::Info("dropped");
    engine::log::SetLevel(engine::LogLevel::Info);
    EXPECT_FALSE(capture.Contains("dropped"));
}

TEST(Log, ParsesLevelNames) {
    engine::LogLevel level{};
    EXPECT_TRUE(engine::log::ParseLevel("error", level));
    EXPECT_EQ(level, engine::LogLevel::Error);
    EXPECT_FALSE(engine::log::ParseLevel("loud", level));
}

}  // namespace
