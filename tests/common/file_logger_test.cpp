/*
 * Checks logging::FileLogger, which writes caller lines to a file opened by open(), bracketed by
 * "Log started" and "Log stopped" lines, each ended by CR LF. Each test makes its own scratch
 * directory, drives a logger inside a nested scope so its destructor has written the stop line,
 * and then reads the file back whole. The tests pin down truncation on reopening, dropping of
 * lines logged before open() or after a failed open(), cutting of long formatted lines, whole
 * lines under two concurrent writers, and the optional echo to standard error.
 */
#include "common/file_logger.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class FileLoggerTest : public ::testing::Test {
protected:
    // The test name plus a random number keeps the directories of separate tests and separate runs
    // apart.
    void SetUp() override {
        std::random_device random;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir =
            fs::temp_directory_path() / ("quenlo-log-" + std::string(info->name()) + "-" + std::to_string(random()));
        fs::create_directories(m_dir);
    }
    // Errors are ignored so a directory that cannot be removed does not fail a test that already
    // passed.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

    // Reads in binary mode so the CR LF endings reach the comparison unchanged.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        EXPECT_TRUE(in.is_open()) << file;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool dirIsEmpty() const { return fs::is_empty(m_dir); }

    fs::path m_dir;
};

TEST_F(FileLoggerTest, BracketsCallerLinesWithCrlfEndings) {
    const std::string file = path("run.log");
    {
        logging::FileLogger logger;
        logger.open(file.c_str());
        logger.log("  try to create instance");
        logger.logf("%s=%d", "port", 8080);
        logger.log("two\nparts");
        // An empty line still gets its own CR LF, and a null pointer is written as "(null)".
        logger.log("");
        logger.log(nullptr);
        // Every line is in the file as soon as it is logged.
        EXPECT_EQ(contents(file),
                  "Log started\r\n  try to create instance\r\nport=8080\r\ntwo\r\nparts\r\n\r\n(null)\r\n");
    }
    // Only the logger's destructor adds the stop line.
    EXPECT_EQ(contents(file),
              "Log started\r\n  try to create instance\r\nport=8080\r\ntwo\r\nparts\r\n\r\n(null)\r\n"
              "Log stopped\r\n");
}

TEST_F(FileLoggerTest, OpenTruncatesAnExistingFile) {
    const std::string file = path("old.log");
    // The old content is longer than what the logger writes, so any bytes left behind would show
    // in the comparison.
    std::ofstream(file, std::ios::binary) << "an older, much longer log from the previous run\r\n";
    {
        logging::FileLogger logger;
        logger.open(file.c_str());
    }
    EXPECT_EQ(contents(file), "Log started\r\nLog stopped\r\n");
}

TEST_F(FileLoggerTest, NothingIsWrittenOrCreatedBeforeOpen) {
    {
        logging::FileLogger never;
        never.log("dropped");
        never.logf("%d", 1);
    }
    // A logger that is never opened must not create any file.
    EXPECT_TRUE(dirIsEmpty());

    const std::string file = path("late.log");
    {
        logging::FileLogger logger;
        logger.log("early");
        // A line logged before open() is dropped, not held back for the file.
        EXPECT_TRUE(dirIsEmpty());
        logger.open(file.c_str());
        logger.log("late");
    }
    EXPECT_EQ(contents(file), "Log started\r\nlate\r\nLog stopped\r\n");
}

TEST_F(FileLoggerTest, SecondOpenClosesTheFirstFileAndStartsTheNew) {
    const std::string first = path("first.log");
    const std::string second = path("second.log");
    {
        logging::FileLogger logger;
        logger.open(first.c_str());
        logger.log("one");
        logger.open(second.c_str());
        logger.log("two");
    }
    // Reopening closes the first file without a stop line; only the last file gets one.
    EXPECT_EQ(contents(first), "Log started\r\none\r\n");
    EXPECT_EQ(contents(second), "Log started\r\ntwo\r\nLog stopped\r\n");
}

TEST_F(FileLoggerTest, UnopenableFileDropsEveryLineSilently) {
    // A missing parent directory, a path that is a directory, and an empty name all fail to open.
    const std::string unopenable[] = {path("missing/dir/x.log"), m_dir.string(), ""};
    for (const std::string& name : unopenable) {
        logging::FileLogger logger;
        logger.open(name.c_str());
        logger.log("dropped");
        logger.logf("%s", "dropped");
    }
    {
        logging::FileLogger logger;
        logger.open(nullptr);
        logger.log("dropped");
    }
    EXPECT_TRUE(dirIsEmpty());

    // Failing over from a good file closes it and the stop line goes nowhere.
    const std::string good = path("good.log");
    {
        logging::FileLogger logger;
        logger.open(good.c_str());
        logger.log("kept");
        logger.open(path("missing/x.log").c_str());
        logger.log("dropped");
    }
    EXPECT_EQ(contents(good), "Log started\r\nkept\r\n");
    // The logger does not create missing directories on the way to the file.
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
}

TEST_F(FileLoggerTest, FormattedLineIsCutAt1023Characters) {
    const std::string file = path("long.log");
    std::string text;
    // Repeats the digits 0 to 9 until the text holds 3000 characters, so the cut point shows as a
    // specific digit.
    for (int i = 0; text.size() < 3000; ++i) text += std::to_string(i % 10);
    {
        logging::FileLogger logger;
        logger.open(file.c_str());
        logger.logf("%s", text.c_str());
        // Width 3000 puts 2999 spaces before the 5, so after the cut only spaces are left.
        logger.logf("%3000d", 5);
    }
    const std::string padded = std::string(logging::Logger::kLineBufferSize - 1, ' ');
    EXPECT_EQ(contents(file), "Log started\r\n" + text.substr(0, 1023) + "\r\n" + padded + "\r\nLog stopped\r\n");
}

TEST_F(FileLoggerTest, ConcurrentWritersProduceWholeLines) {
    const std::string file = path("threads.log");
    constexpr int kLinesPerThread = 10000;
    // Lines of different lengths make a torn write show as a line not in the set.
    const std::string bodies[] = {"first writer", std::string(300, 'b') + " second writer"};
    // A multiset, so a line written twice or lost changes the count.
    std::multiset<std::string> expected = {"Log started", "Log stopped"};
    {
        logging::FileLogger logger;
        logger.open(file.c_str());
        std::vector<std::thread> writers;
        std::latch start(std::size(bodies));  // maximise the overlap of the writers
        for (const std::string& body : bodies) {
            for (int i = 0; i < kLinesPerThread; ++i) expected.insert(body + " " + std::to_string(i));
            writers.emplace_back([&logger, &body, &start] {
                start.arrive_and_wait();
                for (int i = 0; i < kLinesPerThread; ++i) logger.logf("%s %d", body.c_str(), i);
            });
        }
        for (std::thread& writer : writers) writer.join();
    }

    // Splits the file on CR LF; each piece must hold no stray CR or LF, and the text must end with
    // CR LF.
    const std::string written = contents(file);
    std::multiset<std::string> lines;
    std::size_t begin = 0;
    while (begin < written.size()) {
        const std::size_t end = written.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos) << "last line has no CR LF";
        const std::string line = written.substr(begin, end - begin);
        ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos) << "torn line: " << line.substr(0, 80);
        lines.insert(line);
        begin = end + 2;
    }
    EXPECT_TRUE(lines == expected) << "lines were lost, duplicated or torn";
}

TEST_F(FileLoggerTest, EchoCopiesEveryLineToStandardError) {
    const std::string file = path("echo.log");
    ::testing::internal::CaptureStderr();
    {
        // Echoed lines end in a bare LF, and the line logged before open() is echoed even though
        // the file never gets it.
        logging::FileLogger logger(logging::FileLogger::Echo::StandardError);
        logger.log("before open");
        logger.open(file.c_str());
        logger.logf("value %u", 7u);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "before open\nLog started\nvalue 7\nLog stopped\n");
    EXPECT_EQ(contents(file), "Log started\r\nvalue 7\r\nLog stopped\r\n");

    ::testing::internal::CaptureStderr();
    {
        // A logger built with no argument writes to standard error nothing at all.
        logging::FileLogger quiet;
        quiet.open(path("quiet.log").c_str());
        quiet.log("file only");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
