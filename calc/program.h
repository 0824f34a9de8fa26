// The program built from its parts: the one place where the run time's services are put
// together around the dialogue. Each edition (the interactive program, print mode, the
// tests) hands in its own adapters.
#pragma once

#include "calc/program_flow.h"

#include <vector>

namespace antena {

// What the program needs from outside. Everything referred to must outlive the program.
struct ProgramAdapters {
    KeySource& keys;
    Display* display; // brought up to date before every wait for a key; may be null
    Sound& sound;     // the notes, and the screen's bell
    FileReader& files;
    ProcessRunner& processes;
    ConsoleHandover& handover;
    std::vector<StringValue> environment; // where the launcher looks up COMSPEC
    // The interpreter when the environment names none at all (the host's usual shell); empty:
    // none.
    StringValue defaultInterpreter = {};
};

class Program {
  public:
    explicit Program(ProgramAdapters adapters);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The whole dialogue; see ProgramFlow::run.
    void run() { flow_.run(); }
    bool endedOnError() const { return flow_.endedOnError(); }
    ProgramFlow& flow() { return flow_; }

    TextScreen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    const TextScreen& screen() const { return screen_; }
    RunTime& runTime() { return runTime_; }
    ProgramVariables& variables() { return vars_; }
    const ProgramVariables& variables() const { return vars_; }

  private:
    TextScreen screen_;
    Keyboard keyboard_;
    RunTime runTime_;
    FieldFormat format_;
    CommandLauncher launcher_;
    ProgramVariables vars_;
    ProgramFlow flow_;
};

} // namespace antena
