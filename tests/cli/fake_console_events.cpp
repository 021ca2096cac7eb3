// Linked into the test build of the command line in place of the system's console events. For
// each named event that a test sets (tests/cli/fake_console_events.h), the handler that the
// program registered is called on a thread of its own, as the system calls it; with none
// registered, or when the handler leaves it to the system, the program ends as the system's
// default ends it.
#include "tests/cli/fake_console_events.h"

#include "cli/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kEvents[] = {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT};

std::atomic<ConsoleEventHandler> g_handler{nullptr};

DWORD WINAPI DeliverEvent(void* eventCode) {
    const auto event = static_cast<DWORD>(reinterpret_cast<uintptr_t>(eventCode));
    const ConsoleEventHandler handler = g_handler;
    // The system ends the program once a closed console's handler returns, whatever it says.
    if (handler == nullptr || !handler(event) || event == CTRL_CLOSE_EVENT)
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return 0;
}

HANDLE StartDelivery(DWORD event) {
    return CreateThread(nullptr, 0, DeliverEvent, reinterpret_cast<void*>(uintptr_t{event}), 0,
                        nullptr);
}

DWORD WINAPI WaitForEvents(void* events) {
    auto* named = static_cast<HANDLE*>(events);
    for (;;) {
        const DWORD which = WaitForMultipleObjects(3, named, FALSE, INFINITE);
        if (which >= WAIT_OBJECT_0 + 3)
            return 1;
        CloseHandle(StartDelivery(kEvents[which - WAIT_OBJECT_0]));
    }
}

void TakeHandler(ConsoleEventHandler handler) {
    g_handler = handler;
    if (const char* event = std::getenv(kEventAtHandlerVariable)) {
        const HANDLE delivery = StartDelivery(static_cast<DWORD>(std::stoul(event)));
        WaitForSingleObject(delivery, INFINITE);
        CloseHandle(delivery);
    }
}

// Before main: the events exist before the program does anything a test waits for.
const bool g_installed = [] {
    static HANDLE events[3];
    for (int i = 0; i < 3; ++i)
        events[i] = CreateEventW(nullptr, FALSE, FALSE,
                                 FakeConsoleEventName(GetCurrentProcessId(), kEvents[i]).c_str());
    SetConsoleEventSource(TakeHandler);
    CloseHandle(CreateThread(nullptr, 0, WaitForEvents, events, 0, nullptr));
    return true;
}();

} // namespace
