#pragma once

// Running a job on the program's own thread from a test thread.

#include "core/utils/ThreadQueue.h"

#include <future>

namespace tesvara::test {

// Runs the function as a job on the program's thread and waits for it; every
// job posted before it has run by then.
template <class Function>
auto onProgramThread(Function function) -> decltype(function())
{
    std::packaged_task<decltype(function())()> task(function);
    auto result = task.get_future();
    ThreadQueue::getInstance()->post([&task] { task(); });
    return result.get();
}

} // namespace tesvara::test
