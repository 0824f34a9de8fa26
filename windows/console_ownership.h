// A console window that closes with the program: started by a double click, the program is
// the only one attached to its console, and the window goes away at the end before the
// farewell or an error can be read. There it waits for a key first.
#pragma once

namespace antena {

// True when the window would close with the program: it is the only process attached to
// the console, the console is not a Unix terminal that Wine runs it on (that terminal
// stays, and Wine counts no other process on it), and its standard input and output are
// that console (a piped or redirected run never waits).
bool consoleClosesWithProgram(unsigned long attachedProcesses, bool onUnixTerminal,
                              bool inputIsConsole, bool outputIsConsole);

// Asks the host; then, when the window would close, says so in one line and waits for a key.
void waitForKeyIfConsoleClosesWithProgram();

} // namespace antena
