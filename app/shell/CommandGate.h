#pragma once

#include <QElapsedTimer>

#include <functional>

namespace bramblecast {

// Thrown by CommandGate::Yield when the window was closed while its command worked.
// It unwinds the command (its connections close on the way out) and is deliberately
// not a std::exception, so that no error trap and no catch of data errors stops it.
class CommandCancelled {};

// One per window. A command runs through Run; while it works, clicks on the window's
// other commands (and its own) are ignored, so no list changes under a walk over it.
// Long commands call Yield to keep the window painting and taking pointer moves.
class CommandGate {
public:
    // `endProgram` runs once a command that was cancelled by closing the window has
    // unwound.
    explicit CommandGate(std::function<void()> endProgram);

    // Runs `command` unless a command of this window is working; returns whether it
    // ran.
    bool Run(const std::function<void()>& command);
    bool Busy() const { return busy_; }

    // The window is being closed. With no command working, the program ends now;
    // otherwise the command stops at its next Yield and the program ends after it.
    void WindowClosed();
    bool Cancelled() const { return cancelled_; }

    // Processes the pending window events once; throws CommandCancelled when the
    // window was closed meanwhile (or before).
    void Yield();
    // Yield at most every 20 ms, for loops that would otherwise yield per value.
    void YieldPaced();
    // The user asks for the working command to stop (Esc); the command takes the
    // request when it can stop and decides then. Outside a command it means nothing.
    void RequestStop();
    // Whether a stop was asked for since the last call; the request is taken.
    bool TakeStopRequest();

    // Whether the next YieldPaced yields: what the window should show then is set
    // only then, not for every value.
    bool YieldDue() const;

private:
    std::function<void()> endProgram_;
    bool busy_ = false;
    bool cancelled_ = false;
    bool ended_ = false;
    bool stopRequested_ = false;
    QElapsedTimer sinceYield_;

    void EndProgramOnce();
};

}  // namespace bramblecast
