#include "cli/stop_signals.h"

#include <csignal>

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#endif

#ifdef _WIN32
namespace {

// Closing the console stands for the terminal that went away.
constexpr int kConsoleClosed = 1;

std::atomic<int> g_caught{0};
std::atomic<bool> g_catching{false};
HANDLE g_caughtEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

int SignalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default:
        return kConsoleClosed;
    }
}

// Runs on a thread of the system's. Outside a pass, and for a second event, the program ends at
// once with the status that a shell gives on POSIX systems, not the system's own code for it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = SignalOf(event);
    int none = 0;
    if (!g_catching || !g_caught.compare_exchange_strong(none, signal))
        ExitProcess(static_cast<UINT>(StatusForStopSignal(signal)));
    SetEvent(g_caughtEvent);
    if (signal != kConsoleClosed)
        return TRUE;
    // The system ends the process as soon as this returns: the pass has until the system's time
    // limit to stop and clean up, and the program's own end ends this thread.
    Sleep(INFINITE);
    return TRUE;
}

void HandleConsoleEventsWithTheSystem(ConsoleEventHandler handler) {
    SetConsoleCtrlHandler(handler, TRUE);
}

ConsoleEventSource g_eventSource = HandleConsoleEventsWithTheSystem;

// Once: the handler stays for the program's life and decides by whether a pass catches.
void HandleConsoleEvents() {
    static const bool handled = (g_eventSource(OnConsoleEvent), true);
    (void)handled;
}

} // namespace

void SetConsoleEventSource(ConsoleEventSource source) {
    g_eventSource = source;
}

const std::vector<int>& StopSignalNumbers() {
    static const std::vector<int> numbers = {SIGINT, SIGBREAK, kConsoleClosed};
    return numbers;
}

void HandleStopSignalsFromStart() {
    HandleConsoleEvents();
}

void CatchStopSignals() {
    HandleConsoleEvents();
    g_caught = 0;
    ResetEvent(g_caughtEvent);
    g_catching = true;
}

void ReleaseStopSignals() {
    g_catching = false;
}

int CaughtStopSignal() {
    return g_caught;
}

bool WaitForStopSignal(unsigned milliseconds) {
    return WaitForSingleObject(g_caughtEvent, milliseconds) == WAIT_OBJECT_0;
}

std::string InterruptedText(int signal) {
    switch (signal) {
    case SIGBREAK:
        return "interrupted by Ctrl+Break";
    case kConsoleClosed:
        return "interrupted: the console was closed";
    default:
        return "interrupted";
    }
}

#else
namespace {

volatile std::sig_atomic_t g_caught = 0;

void OnStopSignal(int signal) {
    g_caught = signal;
    for (const int stop : StopSignalNumbers())
        std::signal(stop, SIG_DFL);
}

} // namespace

const std::vector<int>& StopSignalNumbers() {
    static const std::vector<int> numbers = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    return numbers;
}

void HandleStopSignalsFromStart() {}

void CatchStopSignals() {
    g_caught = 0;
    for (const int stop : StopSignalNumbers())
        std::signal(stop, OnStopSignal);
}

void ReleaseStopSignals() {
    for (const int stop : StopSignalNumbers())
        std::signal(stop, SIG_DFL);
}

int CaughtStopSignal() {
    return g_caught;
}

std::string InterruptedText(int signal) {
    switch (signal) {
    case SIGTERM:
        return "interrupted by SIGTERM";
    case SIGHUP:
        return "interrupted by SIGHUP";
    case SIGQUIT:
        return "interrupted by SIGQUIT";
    default:
        return "interrupted";
    }
}
#endif

int StatusForStopSignal(int signal) {
    return 128 + signal;
}
