#pragma once
// Ctrl-C inside a message loop a script runs (`Application.Run()`,
// `ShowModal()`): the loop waits in the host, where Python never sees the
// signal, so without help the program would not stop.

#include "engine/PythonEngine.h"

#include <memory>

namespace pyhost::app {

/// While it lives, Ctrl-C ends the message loop that runs then, and the
/// script sees its KeyboardInterrupt as soon as the loop returns, as it does
/// anywhere else. Python's own SIGINT handling stays in place (its wake-up
/// descriptor tells a watcher thread that a signal came); an interrupt that
/// Python already took (at the prompt, in plain code) ends no later loop.
/// Made and destroyed on the main thread with the interpreter running.
class TLoopInterrupt {
public:
    /// Starts watching; does nothing when the wake-up descriptor cannot be set.
    explicit TLoopInterrupt(TPythonEngine& engine);
    /// Stops watching and gives the wake-up descriptor back.
    ~TLoopInterrupt();
    TLoopInterrupt(const TLoopInterrupt&) = delete;
    TLoopInterrupt& operator=(const TLoopInterrupt&) = delete;

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

} // namespace pyhost::app
