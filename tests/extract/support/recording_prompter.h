// A prompter that writes down every question and error in order and answers questions from a
// script, so a test sees exactly what the user would have seen.
#ifndef ORVANE_TESTS_EXTRACT_SUPPORT_RECORDING_PROMPTER_H
#define ORVANE_TESTS_EXTRACT_SUPPORT_RECORDING_PROMPTER_H

#include "extract/extraction_prompter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class RecordingPrompter : public ExtractionPrompter {
public:
    explicit RecordingPrompter(std::deque<bool> answers = {}) : m_answers(std::move(answers)) {}

    bool AskOverwrite(const wxString& message) override {
        m_shown.push_back("Question: " + message.utf8_string());
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << message.utf8_string();
            return false;
        }
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void ShowError(const wxString& message) override {
        m_shown.push_back("Error: " + message.utf8_string());
    }

    const std::vector<std::string>& Shown() const { return m_shown; }
    size_t UnusedAnswers() const { return m_answers.size(); }

private:
    std::deque<bool> m_answers;
    std::vector<std::string> m_shown;
};

#endif
