#pragma once

#include <array>
#include <string>

#include <QElapsedTimer>
#include <QWidget>

#include "platform/user_interface.h"

class QLabel;

namespace tolvane::platform {

// The window's two-panel status bar: two sunken panels side by side, the
// statistics (1440 twips wide) and the hints (the rest), each a child widget
// of its own so that each shows its own tooltip.
class QtStatusBar : public QWidget, public StatusBar {
    Q_OBJECT

public:
    // `dpi` is the window's logical dots per inch, for the panel width in twips.
    explicit QtStatusBar(qreal dpi, QWidget* parent = nullptr);

    void setPanelText(Panel panel, const std::string& text) override;
    std::string panelText(Panel panel) const override;
    void setPanelToolTip(Panel panel, const std::string& text) override;

    // The widget showing `panel`, for layout and tests.
    QLabel* panelLabel(Panel panel) const;

private:
    void showText(std::size_t slot);

    std::array<QLabel*, 2> m_labels{};
    // When each label last took a text, and whether a later text waits for it.
    std::array<QElapsedTimer, 2> m_shown;
    std::array<bool, 2> m_waiting{};
    // Kept as given, so that panelText() returns exactly what was set.
    std::array<std::string, 2> m_texts;
};

}  // namespace tolvane::platform
