// A progress sink for the benchmarks: it takes the reports that the window would get and shows
// nothing, so what reporting costs a pass can be measured.
#ifndef ORVANE_BENCH_PROGRESS_COUNTING_PROGRESS_H
#define ORVANE_BENCH_PROGRESS_COUNTING_PROGRESS_H

#include "browse/pass_progress.h"

class CountingProgress : public PassProgress {
public:
    bool Report(const PassProgressState&) override {
        ++reports;
        return true;
    }
    int reports = 0;
};

#endif
