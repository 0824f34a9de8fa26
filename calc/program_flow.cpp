/*
 * Runs the dialogue as a state machine: each state does one piece of the work and names the state
 * that follows, and a single loop carries them out until the end state. A failing piece throws a
 * RunError, which the loop turns into a next state as well, so errors and ordinary progress share
 * one path. Every step works on the same variables and console services, and a restart goes back
 * to the drawing with the variables kept.
 */
#include "calc/program_flow.h"

#include "calc/program_positions.h"
#include "console/number_reading.h"

#include <initializer_list>
#include <string_view>

namespace antena {
namespace {

constexpr std::string_view drawingFile = "antena1.cdr";
constexpr std::string_view frequencyPrompt = "Frecuencia en Mhz...";
constexpr std::string_view choicePrompt = "( S:Seguir  T:Terminar )...    ";
constexpr std::string_view farewell = "73 Dx de QX7RB....";
constexpr std::string_view companionCommand = "datos.com";

// The credit is not kept as text: it is joined anew from its character codes.
StringValue fromCodes(std::initializer_list<int> codes) {
    StringValue text;
    for (int code : codes) text += StringValue(1, static_cast<char>(code));
    return text;
}

} // namespace

void ProgramFlow::run() {
    FlowState state = FlowState::ProgramStart;
    while (state != FlowState::End) {
        try {
            state = step(state);
        } catch (RunError& error) {
            state = takeError(error);
        }
    }
    // Both ways out, the farewell and the fatal report, pass here, so notes still sounding are not
    // cut off.
    io_.sound.waitSoundDone();
}

FlowState ProgramFlow::takeError(RunError& error) {
    // Dropped first, because the failed step may have stopped partway through a format. Later
    // steps must set their own before formatting a value.
    io_.format.discard();
    // The continuation is the number showDrawing armed: ErrorTrap goes in as 9 and is cast back
    // here, so both casts must use the same enum. Empty means no trap takes the error.
    if (auto continuation = io_.runTime.takeError(error))
        return static_cast<FlowState>(*continuation);
    writeFatalReport(io_.screen, error);
    endedOnError_ = true;
    return FlowState::End;
}

FlowState ProgramFlow::step(FlowState state) {
    switch (state) {
    case FlowState::ProgramStart:
        // A restart enters at ShowDrawing, so this reset happens once in a run.
        io_.runTime.resetRunTime(io_.sound);
        return FlowState::ShowDrawing;
    case FlowState::ShowDrawing: return showDrawing();
    case FlowState::AskFrequency: return askFrequency();
    case FlowState::ComputeAndShow:
        computeAndShow(vars_.frequencyMHz, vars_.results, io_.runTime, io_.screen, io_.format);
        return FlowState::PlayChime;
    case FlowState::PlayChime: playChime(io_.sound, vars_.chime); return FlowState::WaitAnyKey;
    case FlowState::WaitAnyKey:
        // Any key ends the wait and is dropped, an S or T too.
        vars_.keyText = io_.keyboard.waitKey();
        return FlowState::OfferChoice;
    case FlowState::OfferChoice: return offerChoice();
    case FlowState::WaitChoice: return waitChoice();
    case FlowState::Finish: return finish();
    case FlowState::ErrorTrap: return errorTrap();
    case FlowState::End: break;
    }
    return FlowState::End;
}

FlowState ProgramFlow::showDrawing() {
    TextScreen& screen = io_.screen;
    screen.setColors(3, 0);
    // Armed again on every pass, before the image is loaded, so a failure to load can already
    // reach the trap.
    io_.runTime.armErrorTrap(static_cast<int>(FlowState::ErrorTrap));
    vars_.creditCallSign = fromCodes({81, 88, 55, 82, 66});
    vars_.creditName = fromCodes({82, 97, 109, 105, 114, 111, 32, 81, 117, 105, 110, 116, 97, 108});
    io_.runTime.atStep(posLoadDrawing);
    loadScreenImage(screen, io_.files, StringValue(drawingFile), 0);
    screen.moveCursor(22, 70);
    screen.setColors(11);
    screen.writeItem(vars_.creditCallSign);
    screen.endLine();
    screen.moveCursor(22, 54);
    screen.writeItem(vars_.creditName);
    screen.endLine();
    return FlowState::AskFrequency;
}

FlowState ProgramFlow::askFrequency() {
    io_.screen.moveCursor(19, 50);
    // inputLine adds "? ", so the prompt reads "Frecuencia en Mhz...? ".
    io_.keyboard.inputLine(frequencyPrompt);
    return readFrequency();
}

void storeFrequency(const StringValue& field, RunTime& runTime, Single& frequencyMHz) {
    runTime.atStep(posStoreFrequency);
    runTime.store(frequencyMHz, readNumber(field));
    // Raises an overflow here, while the position still names this step.
    runTime.checkPendingError();
}

FlowState ProgramFlow::readFrequency() {
    // Only the first field counts: "145,5" gives "145", and the next inputLine discards the rest.
    vars_.frequencyText = io_.keyboard.nextField();
    storeFrequency(vars_.frequencyText, io_.runTime, vars_.frequencyMHz);
    // Must be caught before ComputeAndShow, where the lengths are numbers divided by the
    // frequency.
    if (vars_.frequencyMHz == 0) { // -0 too
        io_.sound.beep();
        return FlowState::AskFrequency;
    }
    return FlowState::ComputeAndShow;
}

FlowState ProgramFlow::offerChoice() {
    io_.screen.moveCursor(19, 50);
    io_.screen.writeItem(choicePrompt);
    io_.screen.endLine();
    return FlowState::WaitChoice;
}

FlowState ProgramFlow::waitChoice() {
    for (;;) {
        vars_.keyText = io_.keyboard.waitKey();
        if (vars_.keyText == "S" || vars_.keyText == "s") return FlowState::ShowDrawing;
        if (vars_.keyText == "T" || vars_.keyText == "t") return FlowState::Finish;
        io_.sound.beep(); // extended keys are two bytes and never match
    }
}

FlowState ProgramFlow::finish() {
    io_.screen.clearScreen();
    io_.screen.moveCursor(1, 1);
    io_.screen.writeItem(farewell);
    io_.screen.endLine();
    io_.runTime.atStep(posLaunchCompanion);
    io_.launcher.launchCommand(StringValue(companionCommand));
    return FlowState::End;
}

FlowState ProgramFlow::errorTrap() {
    io_.screen.clearScreen();
    io_.sound.beep();
    return FlowState::ShowDrawing;
}

} // namespace antena
