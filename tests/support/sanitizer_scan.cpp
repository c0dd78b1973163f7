#include "sanitizer_scan.h"

#include <gtest/gtest.h>

namespace bbtest {

namespace {

constexpr int kMaxReportLines = 80;

// The lines that open a report: ASan's and LSan's error line, TSan's
// warning, UBSan's "file:line:col: runtime error: ...", and the SUMMARY line
// each of them ends with.
bool OpensReport(const std::string& line)
{
    static const char* const kMarks[] = {
        "ERROR: AddressSanitizer:", "ERROR: LeakSanitizer:",     "WARNING: ThreadSanitizer:",
        "ERROR: ThreadSanitizer:",  ": runtime error: ",         "SUMMARY: AddressSanitizer:",
        "SUMMARY: LeakSanitizer:",  "SUMMARY: ThreadSanitizer:", "SUMMARY: UndefinedBehaviorSanitizer:",
    };
    for (const char* mark : kMarks)
        if (line.find(mark) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string SanitizerReport(const std::string& output)
{
    std::string report;
    int lines = 0;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        if (lines == 0 && !OpensReport(line)) continue;
        report += line + "\n";
        if (++lines >= kMaxReportLines || line.compare(0, 9, "SUMMARY: ") == 0) break;
    }
    return report;
}

void FailOnSanitizerReport(const std::string& what, const std::string& output)
{
    const std::string report = SanitizerReport(output);
    if (!report.empty()) ADD_FAILURE() << "sanitizer report in the output of " << what << ":\n" << report;
}

}  // namespace bbtest
