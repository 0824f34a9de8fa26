// The interactive program on a host: one runner for every edition (terminal, Windows
// console, web page). The host hands in its console and its sound; the runner builds the
// program on them, keeps the screen up to date before every wait, and reports the end.
#pragma once

#include "calc/program.h"
#include "portable/host_console.h"
#include "portable/host_sound.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace antena {

// Makes the host's sound; the listener hears its events and outlives the result.
using HostSoundMaker = std::function<std::unique_ptr<HostSound>(SoundListener* listener)>;

// What the program needs of the host besides its console. Everything referred to must outlive
// the runner.
struct EditionHost {
    HostConsole& console;
    HostSoundMaker makeSound;
    FileReader& files;
    ProcessRunner& processes;
    // Where a message goes that the screen cannot show (a failed start-up check): the host's
    // standard output, where the console's cursor stands once it is restored. Never null.
    std::FILE* messages;
    std::vector<StringValue> environment; // where the launcher looks up COMSPEC
    // The interpreter when the environment names none at all; empty: none.
    StringValue defaultInterpreter = {};
};

class EditionRunner {
  public:
    explicit EditionRunner(EditionHost host);
    ~EditionRunner();
    EditionRunner(const EditionRunner&) = delete;
    EditionRunner& operator=(const EditionRunner&) = delete;

    // Runs the dialogue to its end, the last screen presented and the console restored.
    // Returns the exit status: 0, or 1 when the run ended with the fatal report or could not
    // start (its start-up message written to the host's messages).
    int run();
    // The running program's screen; null before the run starts and when it could not start.
    // It stays until the runner goes.
    const TextScreen* screen() const;
    // The running program's keyboard (its last typed line); null as the screen is.
    const Keyboard* keyboard() const;

  private:
    class Edition;
    EditionHost host_;
    std::unique_ptr<Edition> edition_;
};

} // namespace antena
