// Progress of a pass over an archive (the listing, the extraction), for a front end that shows
// it and may stop the pass. A pass reports through a ProgressMeter, which throttles the reports
// by elapsed time inside the pass: about ten a second, whatever the size of the entries.
#ifndef ORVANE_BROWSE_PASS_PROGRESS_H
#define ORVANE_BROWSE_PASS_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PassProgressState {
    uint64_t entriesDone = 0;
    // The listing: entries in the central directory. The extraction: the entries that the
    // selection will write, known before the first byte is written.
    uint64_t entriesTotal = 0;
    // The extraction only: uncompressed bytes written, and the total of those entries.
    uint64_t bytesDone = 0;
    uint64_t bytesTotal = 0;
    // The extraction only: the entry path (UTF-8) being written, or the last one.
    std::string_view currentEntry;
    std::chrono::steady_clock::duration elapsed{};
    // The last report of a pass that ran to its end or stopped at a failure.
    bool finished = false;
};

class PassProgress {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~PassProgress() = default;
    // False asks the pass to stop as soon as it can (the user cancelled). The answer to a
    // finished report does not matter.
    virtual bool Report(const PassProgressState& state) = 0;
    // True once the user asked to stop in a way that needs no report to be seen (Ctrl+C on a
    // terminal): the pass then stops at its next step instead of at its next report.
    virtual bool StopAsked() const { return false; }
    // The time that the throttle and the elapsed time go by; tests may run it faster. A pass
    // looks at it once per entry and per piece, so it is read where it costs least: to a few
    // milliseconds, ample for ten reports a second.
    virtual Clock::time_point Now() const;
};

// Inside a pass: the counts, and when the next report is due. Without a sink it reports nothing
// and the pass is never stopped.
class ProgressMeter {
public:
    static constexpr std::chrono::milliseconds kReportInterval{100};

    explicit ProgressMeter(PassProgress* sink);

    bool Active() const { return m_sink != nullptr; }
    void SetTotals(uint64_t entries, uint64_t bytes);
    // Each returns false once the user has asked to stop.
    bool StartEntry(std::string_view entryPath);
    bool AddBytes(uint64_t count);
    bool FinishEntry();
    // Runs before every report while the pass goes on, so that what a pass did ahead of what it
    // shows is settled first: the user sees, and may stop, only what is done. When it returns
    // false the pass has ended there: no report follows but the closing one.
    void SettleBeforeReports(std::function<bool()> settle) { m_settle = std::move(settle); }
    // Entries and bytes counted ahead that the pass did not write after all.
    void TakeBack(uint64_t entries, uint64_t bytes);
    // The closing report; nothing more is reported after it.
    void Finish();
    bool Stopped() const { return m_stopped; }
    // Whether the user has asked to stop, looked at now and not at the next step: a pass that
    // settles entries later than it read them stops after the one it settled as the stop came.
    bool StopAskedNow();

private:
    bool ReportIfDue();
    bool Report(bool finished);

    PassProgress* m_sink;
    PassProgressState m_state;
    std::string m_currentEntry;
    PassProgress::Clock::time_point m_start;
    PassProgress::Clock::time_point m_nextReport;
    bool m_stopped = false;
    bool m_finished = false;
    std::function<bool()> m_settle;
    bool m_settleEnded = false;
};

#endif
