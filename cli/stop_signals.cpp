#include "cli/stop_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_caught = 0;

void OnStopSignal(int signal) {
    g_caught = signal;
    for (const int stop : StopSignalNumbers())
        std::signal(stop, SIG_DFL);
}

} // namespace

const std::vector<int>& StopSignalNumbers() {
#ifdef _WIN32
    static const std::vector<int> numbers = {SIGINT};
#else
    static const std::vector<int> numbers = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
#endif
    return numbers;
}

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

int StatusForStopSignal(int signal) {
    return 128 + signal;
}

std::string InterruptedText(int signal) {
    switch (signal) {
#ifndef _WIN32
    case SIGTERM:
        return "interrupted by SIGTERM";
    case SIGHUP:
        return "interrupted by SIGHUP";
    case SIGQUIT:
        return "interrupted by SIGQUIT";
#endif
    default:
        return "interrupted";
    }
}
