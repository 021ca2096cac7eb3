// What the extraction asks and tells the user, so the extraction logic runs without a window.
// The pass hands over facts; each front end words them.
#ifndef ORVANE_EXTRACT_EXTRACTION_PROMPTER_H
#define ORVANE_EXTRACT_EXTRACTION_PROMPTER_H

#include "browse/pass_failure.h"

#include <wx/string.h>

class ExtractionPrompter {
public:
    virtual ~ExtractionPrompter() = default;
    // Whether the file at `targetPath` (as messages name it), which exists, may be overwritten.
    virtual bool AskOverwrite(const wxString& targetPath) = 0;
    virtual void ReportFailure(const PassFailure& failure) = 0;
};

#endif
