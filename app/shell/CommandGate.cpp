/*
 * Keeps one command per window running at a time, and turns a window close during a command into a
 * CommandCancelled thrown from Yield, which Run swallows before ending the program once.
 */
#include "app/shell/CommandGate.h"

#include <QCoreApplication>

#include <utility>

namespace bramblecast {

namespace {
constexpr qint64 kPacedYieldMilliseconds = 20;
}

CommandGate::CommandGate(std::function<void()> endProgram) : endProgram_(std::move(endProgram)) {}

bool CommandGate::Run(const std::function<void()>& command)
{
    // A closed window refuses every later command, so nothing starts after the program is set to
    // end.
    if (busy_ || cancelled_)
        return false;
    busy_ = true;
    stopRequested_ = false;
    try {
        command();
    } catch (const CommandCancelled&) {
    } catch (...) {
        // Clears busy_ before passing any other failure on, so the window can run commands again.
        busy_ = false;
        throw;
    }
    busy_ = false;
    if (cancelled_)
        EndProgramOnce();
    return true;
}

void CommandGate::WindowClosed()
{
    cancelled_ = true;
    if (!busy_)
        EndProgramOnce();
}

void CommandGate::RequestStop()
{
    if (busy_)
        stopRequested_ = true;
}

bool CommandGate::TakeStopRequest()
{
    return std::exchange(stopRequested_, false);
}

void CommandGate::Yield()
{
    if (cancelled_)
        throw CommandCancelled{};
    QCoreApplication::processEvents();
    // The pace timer restarts only here, so YieldPaced counts its 20 ms from the last real yield.
    sinceYield_.start();
    if (cancelled_)
        throw CommandCancelled{};
}

void CommandGate::YieldPaced()
{
    if (YieldDue())
        Yield();
}

bool CommandGate::YieldDue() const
{
    return !sinceYield_.isValid() || sinceYield_.elapsed() >= kPacedYieldMilliseconds;
}

void CommandGate::EndProgramOnce()
{
    if (ended_)
        return;
    ended_ = true;
    if (endProgram_)
        endProgram_();
}

}  // namespace bramblecast
