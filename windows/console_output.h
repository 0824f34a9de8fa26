// Standard output on Windows for the modes that print: a console is switched to UTF-8 for
// the run (and back), so the drawing's glyphs show whatever its code page; a pipe or a file
// gets the UTF-8 bytes as they are.
#pragma once

namespace antena {

class Utf8ConsoleOutput {
  public:
    Utf8ConsoleOutput();
    ~Utf8ConsoleOutput(); // the code page and mode as they were
    Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
    Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

    bool isConsole() const { return console_; }
    // Lets the console take SGR colour sequences; false where it cannot.
    bool enableColors();

  private:
    void* handle_ = nullptr;
    bool console_ = false;
    unsigned savedCodePage_ = 0;
    unsigned long savedMode_ = 0;
};

} // namespace antena
