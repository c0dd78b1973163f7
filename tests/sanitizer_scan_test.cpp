// The scan that fails a test on a sanitizer report in a program's output.
// The reports in tests/data/sanitizer/ were captured from small faulty
// programs built with each sanitizer, behind the start of a recorder log;
// clean.log is a whole recorder log of a good run.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "sandbox.h"
#include "sanitizer_scan.h"

namespace {

std::string DataFile(const std::string& name)
{
    return bbtest::SourceDir() + "/tests/data/sanitizer/" + name;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SanitizerScan, FindsTheReportOfEachSanitizerAndNothingInACleanLog)
{
    struct Case {
        const char* file;
        const char* opening;  // the report's first line holds it
        const char* kind;     // and the report this
    };
    const Case cases[] = {
        {"asan.log", "runtime error: load of address", "ERROR: AddressSanitizer: heap-buffer-overflow"},
        {"lsan.log", "ERROR: LeakSanitizer: detected memory leaks", "SUMMARY: AddressSanitizer: 24 byte(s) leaked"},
        {"ubsan.log", "runtime error: signed integer overflow", "ubsan.cpp:5"},
        {"tsan.log", "WARNING: ThreadSanitizer: data race", "SUMMARY: ThreadSanitizer: data race"},
    };
    for (const auto& c : cases) {
        const std::string log = Read(DataFile(c.file));
        ASSERT_FALSE(log.empty()) << c.file;
        const std::string report = bbtest::SanitizerReport(log);
        EXPECT_NE(report.substr(0, report.find('\n')).find(c.opening), std::string::npos) << c.file << ":\n" << report;
        EXPECT_NE(report.find(c.kind), std::string::npos) << c.file << ":\n" << report;
        EXPECT_EQ(report.find("[RECORD]"), std::string::npos) << "the log before the report is not part of it";
    }
    const std::string clean = Read(DataFile("clean.log"));
    ASSERT_NE(clean.find("record stoppped"), std::string::npos);
    EXPECT_EQ(bbtest::SanitizerReport(clean), "");
}

// A program that prints a report, run to completion or started and left to
// the end of its sandbox: either way the test fails.
void RunPrinting(const char* file)
{
    bbtest::Sandbox sb(false);
    sb.run("/bin/cat", {DataFile(file)});
}

void StartPrinting(const char* file)
{
    bbtest::Sandbox sb(false);
    const pid_t pid = sb.start("/bin/cat", {DataFile(file)});
    int status = 0;
    waitpid(pid, &status, 0);
}

TEST(SanitizerScan, AReportInAProgramsOutputFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(RunPrinting("tsan.log"), "sanitizer report in the output of /bin/cat");
    EXPECT_NONFATAL_FAILURE(StartPrinting("asan.log"), "sanitizer report in the output of log/cat.log");
    RunPrinting("clean.log");
    StartPrinting("clean.log");
}

}  // namespace
