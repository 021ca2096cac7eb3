// A progress sink that writes down every report, runs on a clock of its own (each look at the
// time moves it on by a fixed step, so throttling is exact and fast) and can ask the pass to stop
// at a chosen point.
#ifndef ORVANE_TESTS_SUPPORT_RECORDING_PROGRESS_H
#define ORVANE_TESTS_SUPPORT_RECORDING_PROGRESS_H

#include "browse/pass_progress.h"

#include <functional>
#include <string>
#include <vector>

struct RecordedReport {
    PassProgressState state; // its currentEntry views `entry`
    std::string entry;
    PassProgress::Clock::time_point at;
};

class RecordingProgress : public PassProgress {
public:
    explicit RecordingProgress(std::chrono::microseconds step,
                               std::function<bool(const PassProgressState&)> stopWhen = {})
        : m_step(step), m_stopWhen(std::move(stopWhen)) {}

    bool Report(const PassProgressState& state) override {
        m_reports.push_back({state, std::string(state.currentEntry), m_now});
        m_reports.back().state.currentEntry = {};
        return !(m_stopWhen && m_stopWhen(state));
    }
    Clock::time_point Now() const override {
        m_now += m_step;
        return m_now;
    }

    const std::vector<RecordedReport>& Reports() const { return m_reports; }

private:
    std::chrono::microseconds m_step;
    std::function<bool(const PassProgressState&)> m_stopWhen;
    mutable Clock::time_point m_now{};
    std::vector<RecordedReport> m_reports;
};

#endif
