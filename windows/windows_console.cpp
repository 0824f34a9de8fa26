/*
 * Shows the text screen in a console buffer of the program's own and turns console input records
 * into keys, while keeping what is needed to give the console back. The constructor saves the
 * console's state and switches buffers; present() then draws frames, and pollKey() and waitKey()
 * take keys from a queue that readRecords() fills. Restoring can start from the orderly end, from
 * lost input or from the control handler, which the system runs on a thread of its own. One mutex
 * and the restored flag therefore make sure it happens once and that no frame is drawn after it.
 */
#include "windows/windows_console.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <windows.h>

namespace antena {

struct WindowsConsoleState {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE original = INVALID_HANDLE_VALUE; // the buffer the console showed at start
    HANDLE buffer = INVALID_HANDLE_VALUE;   // the program's own, 80 x 25
    DWORD savedInputMode = 0;
    DWORD rawInputMode = 0;
    CONSOLE_CURSOR_INFO savedCursor{};
    WORD savedAttributes = 7;
    std::mutex lock; // a frame, a hand-over and the restore never overlap
    bool restored = false;
    // Atomic because the control handler reads it before it takes the lock.
    std::atomic<bool> handedOver{false};
    int cursorRow = 1, cursorColumn = 1; // the screen's cursor at the last frame
};

namespace {

// A control handler is called with the event code alone, so it finds the console through this
// pointer; null means there is nothing to restore.
std::atomic<WindowsConsoleState*> activeConsole{nullptr};

SHORT coordinate(int value) {
    return static_cast<SHORT>(value);
}

// The console's cells through the Win32 calls on the program's buffer.
class BufferCells : public ConsoleCells {
  public:
    BufferCells(HANDLE buffer, DWORD cursorSize) : buffer_(buffer), cursorSize_(cursorSize) {}
    // Rows and columns count from 1 here and from 0 in Win32, and the target rectangle includes
    // its right edge: 3 cells at column 5 cover 4 to 6. A call may carry at most one row's worth
    // of cells, the size of the array.
    void writeCells(int row, int column, std::span<const ConsoleCell> cells) override {
        std::array<CHAR_INFO, TextScreen::columns> info{};
        for (std::size_t i = 0; i < cells.size(); ++i) {
            info[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].glyph);
            info[i].Attributes = cells[i].attributes;
        }
        const auto length = coordinate(static_cast<int>(cells.size()));
        SMALL_RECT target{coordinate(column - 1), coordinate(row - 1),
                          coordinate(column - 2 + length), coordinate(row - 1)};
        WriteConsoleOutputW(buffer_, info.data(), COORD{length, 1}, COORD{0, 0}, &target);
    }
    void placeCursor(int row, int column) override {
        SetConsoleCursorPosition(buffer_, COORD{coordinate(column - 1), coordinate(row - 1)});
    }
    void showCursor(bool visible) override {
        CONSOLE_CURSOR_INFO info{cursorSize_, visible ? TRUE : FALSE};
        SetConsoleCursorInfo(buffer_, &info);
    }

  private:
    HANDLE buffer_;
    DWORD cursorSize_;
};

// Writes the last screen into the console's own buffer from where its cursor stands: every
// row up to the last one that holds anything or the cursor, in its colours, then the cursor
// at the screen cursor's place among them.
void copyLastScreen(WindowsConsoleState& s) {
    std::array<CHAR_INFO, TextScreen::rows * TextScreen::columns> cells{};
    SMALL_RECT source{0, 0, TextScreen::columns - 1, TextScreen::rows - 1};
    if (!ReadConsoleOutputW(s.buffer, cells.data(), COORD{TextScreen::columns, TextScreen::rows},
                            COORD{0, 0}, &source))
        return;
    auto at = [&](int row, int column) -> const CHAR_INFO& {
        return cells[static_cast<std::size_t>((row - 1) * TextScreen::columns + column - 1)];
    };
    // A space on a coloured background is visible, so it counts as content; 0x70 covers the red,
    // green and blue background bits.
    auto blank = [](const CHAR_INFO& c) {
        return c.Char.UnicodeChar == L' ' && (c.Attributes & 0x70) == 0;
    };
    auto rowLength = [&](int row) {
        int length = TextScreen::columns;
        while (length > 0 && blank(at(row, length))) --length;
        return length;
    };
    // The cursor's row is the least that gets copied. With the cursor on row 12 and text on row 20
    // the scan up from the bottom stops at 20; with nothing below row 12 it stays 12.
    int lastRow = s.cursorRow;
    for (int row = TextScreen::rows; row > lastRow; --row)
        if (rowLength(row) > 0) {
            lastRow = row;
            break;
        }

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(s.original, &info)) return;
    const int width = info.dwSize.X;
    DWORD written = 0;
    // Starts on a fresh line when the console's cursor stands in the middle of one.
    if (info.dwCursorPosition.X != 0) WriteConsoleW(s.original, L"\r\n", 2, &written, nullptr);
    for (int row = 1; row <= lastRow; ++row) {
        const int length = rowLength(row);
        int column = 1;
        while (column <= length) {
            // Each run of cells with equal attributes goes out in one write, since the colour is
            // set for the buffer and not per character.
            const WORD attributes = at(row, column).Attributes;
            std::wstring run;
            while (column <= length && at(row, column).Attributes == attributes)
                run += at(row, column++).Char.UnicodeChar;
            SetConsoleTextAttribute(s.original, attributes);
            WriteConsoleW(s.original, run.data(), static_cast<DWORD>(run.size()), &written,
                          nullptr);
        }
        // Back to the console's own colours before the line break, so that a line scrolled in by
        // it is not filled with the colour of the last run. A row exactly as wide as the console
        // gets no break, because the text has already wrapped.
        SetConsoleTextAttribute(s.original, s.savedAttributes);
        if (row < lastRow && length < width)
            WriteConsoleW(s.original, L"\r\n", 2, &written, nullptr);
    }
    if (!GetConsoleScreenBufferInfo(s.original, &info)) return;
    const int line = info.dwCursorPosition.Y - (lastRow - s.cursorRow);
    SetConsoleCursorPosition(s.original, COORD{coordinate(std::min(s.cursorColumn, width) - 1),
                                               coordinate(std::max(line, 0))});
}

// The caller must hold the lock. The flag makes later calls return at once, so the last screen is
// not written twice.
void restoreLocked(WindowsConsoleState& s) {
    if (s.restored) return;
    s.restored = true;
    SetConsoleActiveScreenBuffer(s.original);
    SetConsoleMode(s.input, s.savedInputMode);
    copyLastScreen(s);
    SetConsoleTextAttribute(s.original, s.savedAttributes);
    SetConsoleCursorInfo(s.original, &s.savedCursor);
}

// Ctrl-C, Ctrl-Break, closing the window, logging off, shutting down: the console back as
// it was, then the end with the status the system gives a program ended by Ctrl-C.
BOOL WINAPI onControl(DWORD event) {
    WindowsConsoleState* s = activeConsole.load();
    if (s == nullptr) return FALSE;
    // During a hand-over TRUE marks the key as handled and the program lives on. Closing, logging
    // off and shutting down are not keys, so they restore and end the program even then.
    const bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    // While another program has the console, its keys are its own; the program waits on.
    if (key && s->handedOver.load()) return TRUE;
    {
        // Waits for a frame or hand-over in progress. Once the lock is free again, a present() on
        // the main thread finds the restored flag and draws nothing.
        const std::lock_guard guard(s->lock);
        restoreLocked(*s);
    }
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// The handles are inheritable so that a launched program can be given them as its standard input
// and output.
HANDLE openConsole(const wchar_t* name) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

} // namespace

WindowsConsole::WindowsConsole() : state_(std::make_unique<WindowsConsoleState>()) {
    WindowsConsoleState& s = *state_;
    s.input = openConsole(L"CONIN$");
    s.original = openConsole(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (s.input == INVALID_HANDLE_VALUE || s.original == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(s.input, &s.savedInputMode) ||
        !GetConsoleScreenBufferInfo(s.original, &info)) {
        // The destructor does not run for a constructor that throws, so what was opened is closed
        // here by hand.
        if (s.input != INVALID_HANDLE_VALUE) CloseHandle(s.input);
        if (s.original != INVALID_HANDLE_VALUE) CloseHandle(s.original);
        s.restored = true;
        throw ConsoleUnavailable("antena: no console to run in (start it from a console window)");
    }
    s.savedAttributes = info.wAttributes;
    if (!GetConsoleCursorInfo(s.original, &s.savedCursor)) s.savedCursor = {25, TRUE};

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    s.buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (s.buffer == INVALID_HANDLE_VALUE) {
        CloseHandle(s.input);
        CloseHandle(s.original);
        s.restored = true;
        throw ConsoleUnavailable("antena: the console gives no screen buffer");
    }
    // The window must fit in the buffer: shrink it first, size the buffer, then the window.
    const SMALL_RECT window{0, 0, TextScreen::columns - 1, TextScreen::rows - 1};
    SetConsoleWindowInfo(s.buffer, TRUE, &window);
    SetConsoleScreenBufferSize(s.buffer, COORD{TextScreen::columns, TextScreen::rows});
    SetConsoleWindowInfo(s.buffer, TRUE, &window);
    CONSOLE_CURSOR_INFO hidden{s.savedCursor.dwSize, FALSE};
    SetConsoleCursorInfo(s.buffer, &hidden);

    // Key records only: no echo, no line editing, no mouse; Ctrl-C stays the system's.
    s.rawInputMode =
        ENABLE_PROCESSED_INPUT |
        (s.savedInputMode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS));
    // The state is complete before the handler can see it, and the handler is in place before the
    // modes and the active buffer change. A Ctrl-C between these steps can thus undo whatever has
    // been done.
    activeConsole.store(&s);
    SetConsoleCtrlHandler(onControl, TRUE);
    SetConsoleMode(s.input, s.rawInputMode);
    SetConsoleActiveScreenBuffer(s.buffer);
}

// The order matters: restoring needs the handles open, and the handler is removed before the
// pointer is cleared and the handles are closed.
WindowsConsole::~WindowsConsole() {
    restore();
    SetConsoleCtrlHandler(onControl, FALSE);
    activeConsole.store(nullptr);
    CloseHandle(state_->buffer);
    CloseHandle(state_->original);
    CloseHandle(state_->input);
}

void WindowsConsole::present(const TextScreen& screen) {
    WindowsConsoleState& s = *state_;
    const std::lock_guard guard(s.lock);
    if (s.restored) return;
    BufferCells cells(s.buffer, s.savedCursor.dwSize);
    writer_.frame(screen, cells);
    // Kept for copyLastScreen(), which may run in the handler, where the screen object is out of
    // reach.
    s.cursorRow = screen.cursorRow();
    s.cursorColumn = screen.cursorColumn();
}

void WindowsConsole::restore() {
    const std::lock_guard guard(state_->lock);
    restoreLocked(*state_);
}

void WindowsConsole::handOver(const TextScreen& screen) {
    // present() takes the lock itself, so it must finish before the guard below; the mutex is not
    // recursive.
    present(screen);
    WindowsConsoleState& s = *state_;
    const std::lock_guard guard(s.lock);
    s.handedOver.store(true);
    SetConsoleMode(s.input, s.savedInputMode);
    SetConsoleCursorPosition(
        s.buffer, COORD{coordinate(screen.cursorColumn() - 1), coordinate(screen.cursorRow() - 1)});
    SetConsoleCursorInfo(s.buffer, &s.savedCursor);
}

void WindowsConsole::takeBack() {
    WindowsConsoleState& s = *state_;
    const std::lock_guard guard(s.lock);
    SetConsoleMode(s.input, s.rawInputMode);
    // The other program may have moved the cursor, so the writer must not rely on where it last
    // put it.
    writer_.forgetCursor();
    s.handedOver.store(false);
}

// Both handles stay owned by this object and are closed in its destructor; callers must not close
// them.
void* WindowsConsole::inputHandle() const {
    return state_->input;
}
void* WindowsConsole::screenBuffer() const {
    return state_->buffer;
}

// Feeds pending key records to the decoder, which appends to keys_. Without block it makes one
// pass and may leave the queue empty; with block it returns only once a key is there. A failing
// console call leaves the loop in either mode, and with no key queued that ends the process.
void WindowsConsole::readRecords(bool block) {
    WindowsConsoleState& s = *state_;
    std::array<INPUT_RECORD, 64> records{};
    do {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(s.input, &waiting)) break;
        if (waiting == 0) {
            if (!block) return;
            if (WaitForSingleObject(s.input, INFINITE) != WAIT_OBJECT_0) break;
            // In a do-while this jumps to the condition; the queue is still empty, so the loop
            // goes round and reads what arrived.
            continue;
        }
        DWORD read = 0;
        if (!ReadConsoleInputW(s.input, records.data(), static_cast<DWORD>(records.size()), &read))
            break;
        for (DWORD i = 0; i < read; ++i) {
            // Mouse, focus and resize records also wake the wait; they are dropped, and a blocking
            // call goes on waiting.
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
            decoder_.feed({k.bKeyDown != FALSE, k.wRepeatCount, k.wVirtualKeyCode,
                           k.wVirtualScanCode, static_cast<char16_t>(k.uChar.UnicodeChar),
                           k.dwControlKeyState},
                          keys_);
        }
        if (!block) return;
    } while (keys_.empty());
    if (!keys_.empty()) return;
    // The console is gone: nothing more can be typed or shown.
    restore();
    // _Exit runs no destructors, which is why the console is restored explicitly first.
    std::_Exit(1);
}

std::optional<Key> WindowsConsole::pollKey() {
    if (keys_.empty()) readRecords(false);
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

Key WindowsConsole::waitKey() {
    if (keys_.empty()) readRecords(true);
    // front() needs no check: a blocking read returns with at least one key or not at all.
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

} // namespace antena
