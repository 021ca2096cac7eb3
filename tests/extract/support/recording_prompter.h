// A prompter that writes down every question and error in order, in the window's words, and
// answers questions from a script, so a test sees exactly what the window's user would have seen.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_RECORDING_PROMPTER_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_RECORDING_PROMPTER_H

#include "extract/extraction_prompter.h"
#include "extract/window_box_text.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class RecordingPrompter : public ExtractionPrompter {
public:
    explicit RecordingPrompter(std::deque<bool> answers = {},
                               std::function<void()> whileAsking = {})
        : m_answers(std::move(answers)), m_whileAsking(std::move(whileAsking)) {}

    bool AskOverwrite(const wxString& targetPath) override {
        const wxString message = OverwriteQuestionText(targetPath);
        m_shown.push_back("Question: " + message.utf8_string());
        // What another process might do while the user thinks.
        if (m_whileAsking)
            m_whileAsking();
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << message.utf8_string();
            return false;
        }
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void ReportFailure(const PassFailure& failure) override {
        m_shown.push_back("Error: " + FailureBoxText(failure).utf8_string());
    }

    // A line of the test's own among what was shown, in the order it came.
    void Note(std::string line) { m_shown.push_back(std::move(line)); }
    const std::vector<std::string>& Shown() const { return m_shown; }
    size_t UnusedAnswers() const { return m_answers.size(); }

private:
    std::deque<bool> m_answers;
    std::function<void()> m_whileAsking;
    std::vector<std::string> m_shown;
};

#endif
