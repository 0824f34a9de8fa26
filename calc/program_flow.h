// The dialogue: draw, ask, compute and show, chime, choose; restart or finish.
#pragma once

#include "calc/antenna_dimensions.h"
#include "calc/completion_chime.h"
#include "console/command_launch.h"
#include "console/field_format.h"
#include "console/keyboard.h"
#include "console/numeric_types.h"
#include "console/run_errors.h"
#include "console/screen_image.h"
#include "console/sound.h"
#include "console/text_screen.h"

namespace antena {

enum class FlowState {
    ProgramStart,
    ShowDrawing,
    AskFrequency,
    ComputeAndShow,
    PlayChime,
    WaitAnyKey,
    OfferChoice,
    WaitChoice,
    Finish,
    ErrorTrap,
    End, // the program has reached its end
};

// The console services the flow runs on.
struct ConsoleServices {
    TextScreen& screen;
    Keyboard& keyboard;
    Sound& sound;
    RunTime& runTime;
    FieldFormat& format;
    FileReader& files;
    CommandLauncher& launcher;
};

// The program's variables: they live for the whole run and survive every restart.
struct ProgramVariables {
    StringValue creditCallSign;
    StringValue creditName;
    StringValue frequencyText;
    Single frequencyMHz = 0;
    StringValue keyText;
    AntennaResults results;
    ChimeCounters chime;
};

// The frequency step: the field read as a number and stored as the frequency, at its place in
// the program (an overflow raises error 6 there). A frequency of zero is the caller's to refuse.
void storeFrequency(const StringValue& field, RunTime& runTime, Single& frequencyMHz);

class ProgramFlow {
  public:
    ProgramFlow(const ConsoleServices& services, ProgramVariables& variables)
        : io_(services), vars_(variables) {}

    // From ProgramStart to the end: the farewell and the companion program, or the fatal
    // report of an error the trap does not take. Returns once every note has sounded.
    void run();
    // True once the run has ended with the fatal report: the caller's exit status says so.
    bool endedOnError() const { return endedOnError_; }

    // Carries out one state and says which comes next; a failing step raises a RunError.
    FlowState step(FlowState state);

    // What follows the typed frequency line: its first field read and stored as the
    // frequency; AskFrequency again (after a beep) when it reads as zero, else ComputeAndShow.
    FlowState readFrequency();

    // Where an error that abandoned a step leads: ErrorTrap, or End after the fatal report.
    FlowState takeError(RunError& error);

  private:
    FlowState showDrawing();
    FlowState askFrequency();
    FlowState offerChoice();
    FlowState waitChoice();
    FlowState finish();
    FlowState errorTrap();

    ConsoleServices io_;
    ProgramVariables& vars_;
    bool endedOnError_ = false;
};

} // namespace antena
