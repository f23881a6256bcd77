/*
 * Stands in for the status bar, progress bar and user interface at once, so one object can be
 * handed to code that wants all three. Each call stores its value in a public field, and most also
 * append it to a history vector, so a test can check both the last state and the whole sequence.
 * Both question methods draw answers from one queue, front first, and answer Yes once it is empty.
 * answerWithoutInput counts the turn and then runs onQuietTurn if one is set. The statistics panel
 * reads "0 Dateien" until it is first set.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace tolvane::test {

// The window's status bar, progress bar and feedback without a window: records
// what the logic shows and answers questions from a queue.
class RecordingUi : public platform::StatusBar, public platform::ProgressBar, public platform::UserInterface {
public:
    // One entry per showMessage, askYesNo or askQuestion call, in call order; `question` is false
    // only for showMessage.
    struct Message {
        std::string text;
        Icon icon;
        bool question;
    };

    // StatusBar
    void setPanelText(Panel panel, const std::string& text) override {
        (panel == kStatistics ? m_statistics : m_hint) = text;
        // Any panel other than kStatistics sets the hint text, but only kHints texts are added to
        // `hints`.
        if (panel == kHints)
            hints.push_back(text);
    }
    std::string panelText(Panel panel) const override { return panel == kStatistics ? m_statistics : m_hint; }
    void setPanelToolTip(Panel panel, const std::string& text) override {
        (panel == kStatistics ? statisticsToolTip : hintToolTip) = text;
    }

    // ProgressBar
    void setMinimum(std::int64_t value) override { progressMinimum = value; }
    // progressValue keeps only the last value; progressValues keeps every one, resets to 0
    // included.
    void setValue(std::int64_t value) override {
        progressValue = value;
        progressValues.push_back(value);
    }
    void setMaximum(std::int64_t value) override { progressMaximum = value; }
    std::int64_t maximum() const override { return progressMaximum; }

    // UserInterface
    void showMessage(const std::string& text, Icon icon) override { messages.push_back({text, icon, false}); }
    // Recorded with the Stop icon, whereas askQuestion records Information; both draw from the
    // same queue.
    bool askYesNo(const std::string& text) override {
        messages.push_back({text, Icon::Stop, true});
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool askQuestion(const std::string& text) override {
        messages.push_back({text, Icon::Information, true});
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void setBusy(bool on) override {
        busy = on;
        busyChanges.push_back(on);
    }
    void beep() override { ++beeps; }
    void processPendingEvents() override { ++yields; }
    void repaintOnly() override { ++repaints; }
    // The hook runs after the count goes up, so it already sees this turn counted.
    void answerWithoutInput() override {
        ++quietTurns;
        if (onQuietTurn)
            onQuietTurn();
    }

    std::vector<std::string> hints;  // every text panel 2 showed, in order
    std::string statisticsToolTip;
    std::string hintToolTip;
    std::int64_t progressMinimum = 0;
    std::int64_t progressValue = 0;
    std::int64_t progressMaximum = 0;
    std::vector<std::int64_t> progressValues;
    std::vector<Message> messages;
    // Consumed from the front by both askYesNo and askQuestion.
    std::deque<bool> answers;  // for askYesNo; Yes when empty
    bool busy = false;
    std::vector<bool> busyChanges;
    int beeps = 0;
    int yields = 0;
    int repaints = 0;
    int quietTurns = 0;                 // turns of the loop without input
    std::function<void()> onQuietTurn;  // what such a turn runs

private:
    // Starts at "0 Dateien", so panelText(kStatistics) reads that before any set.
    std::string m_statistics = "0 Dateien";
    std::string m_hint;
};

}  // namespace tolvane::test
