/*
 * Wires the adapters to the program's members; flow_ is declared last, so the members it refers to
 * are built before it.
 */
#include "calc/program.h"

#include <utility>

namespace antena {

Program::Program(ProgramAdapters adapters)
    : screen_(&adapters.sound), keyboard_(adapters.keys, screen_, adapters.display),
      launcher_(std::move(adapters.environment), adapters.processes, adapters.handover, screen_),
      flow_({screen_, keyboard_, adapters.sound, runTime_, format_, adapters.files, launcher_},
            vars_) {}

} // namespace antena
