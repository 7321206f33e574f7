#pragma once

#include <functional>

namespace bramblecast {

// Ctrl-C in the terminal (SIGINT) and a plain kill (SIGTERM) run `end` on the
// user-interface thread, so the program ends as when its window is closed. The Firebird
// client puts handlers of its own on both signals the first time it attaches a
// database: they swallow the signal, or shut the client's connections down before
// passing it on. The client is made to do that now, so that the program's handlers come
// after its own and are the only ones that run. Call once, with the application object
// made.
void EndOnTerminationSignals(std::function<void()> end);

}  // namespace bramblecast
