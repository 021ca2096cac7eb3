/*
 * Implements the throttle. Every step of a pass goes through ReportIfDue, which checks the stop
 * request first. It sends a report only once the clock passes the due time, then sets the next due
 * time a full interval after that report. Once the meter is stopped, every step answers false.
 * After the settle callback has said false, steps still count and only Finish reports; after
 * Finish nothing does.
 */
#include "browse/pass_progress.h"

#include <algorithm>

#ifdef __linux__
#include <time.h>
#endif

PassProgress::Clock::time_point PassProgress::Now() const {
#ifdef __linux__
    // The coarse monotonic clock shares the precise one's origin and costs a fifth as much.
    timespec now;
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0) {
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
    }
#endif
    // On other systems, or when the coarse clock fails, the library clock is used.
    return Clock::now();
}

ProgressMeter::ProgressMeter(PassProgress* sink) : m_sink(sink) {
    if (m_sink != nullptr) {
        m_start = m_sink->Now();
        m_nextReport = m_start + kReportInterval;
    }
}

void ProgressMeter::SetTotals(uint64_t entries, uint64_t bytes) {
    m_state.entriesTotal = entries;
    m_state.bytesTotal = bytes;
}

bool ProgressMeter::StartEntry(std::string_view entryPath) {
    if (m_sink == nullptr) {
        return true;
    }
    m_currentEntry.assign(entryPath);
    return ReportIfDue();
}

bool ProgressMeter::AddBytes(uint64_t count) {
    m_state.bytesDone += count;
    return m_sink == nullptr || ReportIfDue();
}

bool ProgressMeter::FinishEntry() {
    ++m_state.entriesDone;
    return m_sink == nullptr || ReportIfDue();
}

void ProgressMeter::TakeBack(uint64_t entries, uint64_t bytes) {
    // Clamped at zero: taking back 3 entries with 2 done leaves 0.
    m_state.entriesDone -= std::min(entries, m_state.entriesDone);
    m_state.bytesDone -= std::min(bytes, m_state.bytesDone);
}

void ProgressMeter::Finish() {
    // A stopped pass gets no closing report, and a second Finish sends nothing.
    if (m_sink != nullptr && !m_finished && !m_stopped) {
        Report(true);
    }
    m_finished = true;
}

bool ProgressMeter::StopAskedNow() {
    if (m_sink != nullptr && !m_stopped && m_sink->StopAsked()) {
        m_stopped = true;
    }
    return m_stopped;
}

bool ProgressMeter::ReportIfDue() {
    if (!m_stopped && m_sink->StopAsked()) {
        m_stopped = true;
    }
    if (m_stopped) {
        return false;
    }
    if (m_finished || m_settleEnded || m_sink->Now() < m_nextReport) {
        return true;
    }
    if (m_settle && !m_settle()) {
        m_settleEnded = true;
        return true;
    }
    return Report(false);
}

bool ProgressMeter::Report(bool finished) {
    const PassProgress::Clock::time_point now = m_sink->Now();
    m_nextReport = now + kReportInterval;
    // The view points into m_currentEntry, which owns the text between reports.
    m_state.currentEntry = m_currentEntry;
    m_state.elapsed = now - m_start;
    m_state.finished = finished;
    // A false answer to the closing report is ignored.
    if (!m_sink->Report(m_state) && !finished) {
        m_stopped = true;
    }
    return !m_stopped;
}
