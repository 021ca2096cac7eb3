#include "cli/terminal_prompter.h"

#include "browse/printable_text.h"
#include "cli/failure_text.h"

#include <cstdio>
#include <string>

bool TerminalPrompter::AskOverwrite(const wxString& message) {
    const std::string question = PrintableText(message.utf8_string());
    switch (m_policy) {
    case OverwritePolicy::always:
        return true;
    case OverwritePolicy::never:
        m_line.Print("sequestor: " + question + " No: the existing file is kept");
        return false;
    case OverwritePolicy::ask:
        break;
    }
    m_line.Clear();
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[64] = {};
    // End of input answers No, as closing the window's question does.
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return false;
    }
    return answer[0] == 'y' || answer[0] == 'Y';
}

void TerminalPrompter::ShowError(const wxString&, const ExtractionFailure& failure) {
    ++m_errors;
    m_line.Print("sequestor: " + FailureText(failure));
}
