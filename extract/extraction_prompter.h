// What the extraction asks and tells the user, so the extraction logic runs without a window.
#ifndef ORVANE_EXTRACT_EXTRACTION_PROMPTER_H
#define ORVANE_EXTRACT_EXTRACTION_PROMPTER_H

#include <wx/string.h>

class ExtractionPrompter {
public:
    virtual ~ExtractionPrompter() = default;
    // A yes/no question; true only for Yes.
    virtual bool AskOverwrite(const wxString& message) = 0;
    virtual void ShowError(const wxString& message) = 0;
};

#endif
