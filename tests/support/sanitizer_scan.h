// Sanitizer reports in a program's output. Every program a Sandbox starts or
// runs is scanned (sandbox.cpp): a report fails the test that started it.
#pragma once
#include <string>

namespace bbtest {

// The first report of AddressSanitizer (with LeakSanitizer),
// UndefinedBehaviorSanitizer or ThreadSanitizer in `output`: its lines from
// the first to the report's SUMMARY line (at most 80); "" when there is none.
std::string SanitizerReport(const std::string& output);

// Adds a test failure naming `what` when `output` holds a report.
void FailOnSanitizerReport(const std::string& what, const std::string& output);

}  // namespace bbtest
