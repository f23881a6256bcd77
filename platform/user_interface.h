#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::platform {

// The two-panel status bar: panel 1 the statistics, panel 2 hints. Texts are UTF-8.
class StatusBar {
public:
    enum Panel : int { kStatistics = 1, kHints = 2 };
    virtual ~StatusBar() = default;
    virtual void setPanelText(Panel panel, const std::string& text) = 0;
    virtual std::string panelText(Panel panel) const = 0;
    virtual void setPanelToolTip(Panel panel, const std::string& text) = 0;
};

// The progress bar; callers keep minimum <= value <= maximum.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void setMinimum(std::int64_t value) = 0;
    virtual void setValue(std::int64_t value) = 0;
    virtual void setMaximum(std::int64_t value) = 0;
    virtual std::int64_t maximum() const = 0;
};

// Modal questions and the rest of the window's feedback. All texts are UTF-8;
// a line break inside a message is "\n". Every box is titled "Tolvane".
class UserInterface {
public:
    enum class Icon { None, Information, Stop };
    virtual ~UserInterface() = default;

    // A message with an OK button.
    virtual void showMessage(const std::string& text, Icon icon) = 0;
    // A question with Yes (the default) and No and the stop icon, answered
    // only by a button (a run's failure question); true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // An offer with Yes and No (the default) and the question icon; Escape
    // and closing the box answer No. True for Yes.
    virtual bool askQuestion(const std::string& text) = 0;
    // The busy pointer over the main window, or the default one.
    virtual void setBusy(bool busy) = 0;
    // The system's standard beep.
    virtual void beep() = 0;
    // Lets pending window events (painting and input) run once.
    virtual void processPendingEvents() = 0;
    // Lets pending window events run once but drops the user's input among
    // them: the window keeps painting and takes no input. Does nothing unless
    // the toolkit has a window to paint.
    virtual void repaintOnly() {}
    // The same, but a request to close the window is taken: for the steps
    // that stop when the window closes (an intake, a refresh, a sort).
    virtual void answerWithoutInput() {}
};

// The six date and time fields by their indexes in the window's design.
enum class DateTimeIndex : int { Hour = 0, Minute, Second, Day, Month, Year };
inline constexpr std::size_t kDateTimeFieldCount = 6;

constexpr std::size_t indexOf(DateTimeIndex field) {
    return static_cast<std::size_t>(field);
}

// The six date and time text fields.
class DateTimeFields {
public:
    virtual ~DateTimeFields() = default;
    virtual std::string text(DateTimeIndex field) const = 0;
    virtual void setText(DateTimeIndex field, const std::string& text) = 0;
    // Selects the field's whole text, so that typing replaces it.
    virtual void selectAll(DateTimeIndex field) = 0;
    // Gives the field the keyboard focus.
    virtual void setFocus(DateTimeIndex field) = 0;
};

}  // namespace tolvane::platform
