// The Windows console calls that the command line makes on the standard handles, behind one
// interface: a test program under Wine has no console, and puts a fake one in their place.
#ifndef ORVANE_CLI_CONSOLE_DEVICE_WINDOWS_H
#define ORVANE_CLI_CONSOLE_DEVICE_WINDOWS_H

#include "cli/console.h"

#include <windows.h>

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;
    // True when the stream is a console, not a file, a pipe or the NUL device.
    virtual bool IsConsole(StandardStream stream) = 0;
    // Standard error's screen buffer: its size, window, cursor and colours.
    virtual bool ScreenInfo(CONSOLE_SCREEN_BUFFER_INFO& info) = 0;
    // Writes characters at the cursor; `written` says how many it took.
    virtual bool Write(StandardStream stream, const wchar_t* text, DWORD length,
                       DWORD& written) = 0;
    // Blanks `length` cells of standard error's screen from `start`, in the colours given.
    virtual void Blank(COORD start, DWORD length, WORD attributes) = 0;
    virtual void MoveCursor(COORD position) = 0;
};

// From now on the console calls go to `device`; null gives the system's console back.
void UseConsoleDevice(ConsoleDevice* device);

#endif
