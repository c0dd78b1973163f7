/*
 * Keeps the open questions as bits of one atomic word, so threads can open, close and answer them
 * without a lock.
 */
#include "app_question.h"

#include <atomic>

#include "app_log.h"

namespace {

std::atomic<unsigned> g_open{0};

}  // namespace

void AppQuestionOpen(AppQuestion q)
{
    g_open.fetch_or(q);
}

void AppQuestionClose(AppQuestion q)
{
    g_open.fetch_and(~static_cast<unsigned>(q));
}

bool AppQuestionIsOpen(AppQuestion q)
{
    return (g_open.load() & q) != 0;
}

bool AppQuestionAnswered(AppQuestion q, const char* answer)
{
    // Test and clear are one atomic step, so of two racing answers just one gets true.
    if (g_open.fetch_and(~static_cast<unsigned>(q)) & q) return true;
    AppLog(-1, "app Ui msg : %s dropped: no question open\n", answer);
    return false;
}

void AppQuestionsClear(void)
{
    g_open.store(0);
}
