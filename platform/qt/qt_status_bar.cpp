#include "platform/qt/qt_status_bar.h"

#include <chrono>

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "platform/platform_texts.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/twips.h"

namespace tolvane::platform {
namespace {

constexpr int kStatisticsTwips = 1440;

std::size_t slot(StatusBar::Panel panel) {
    return panel == StatusBar::kStatistics ? 0 : 1;
}

}  // namespace

QtStatusBar::QtStatusBar(qreal dpi, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Paths may contain "<"; they must never be read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        m_labels[i] = label;
    }
    // At least its designed width, wider where the statistics would be cut off.
    m_labels[0]->setMinimumWidth(twipsToPixels(kStatisticsTwips, dpi));
    m_labels[0]->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_labels[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_labels[0]);
    layout->addWidget(m_labels[1], 1);
    setPanelText(kStatistics, texts::kNoEntries);
}

void QtStatusBar::setPanelText(Panel panel, const std::string& text) {
    const std::size_t i = slot(panel);
    m_texts[i] = text;
    // An intake sets a text for every row; nobody reads faster than a few
    // texts a second, and laying out each one would cost more than the row.
    constexpr qint64 kMinimumMs = 40;
    if (!m_shown[i].isValid() || m_shown[i].elapsed() >= kMinimumMs) {
        showText(i);
        return;
    }
    if (m_waiting[i])
        return;
    m_waiting[i] = true;
    QTimer::singleShot(std::chrono::milliseconds(kMinimumMs - m_shown[i].elapsed()), this, [this, i] {
        if (m_waiting[i])
            showText(i);
    });
}

void QtStatusBar::showText(std::size_t i) {
    m_waiting[i] = false;
    m_shown[i].start();
    m_labels[i]->setText(fromUtf8(m_texts[i]));
}

std::string QtStatusBar::panelText(Panel panel) const {
    return m_texts[slot(panel)];
}

void QtStatusBar::setPanelToolTip(Panel panel, const std::string& text) {
    m_labels[slot(panel)]->setToolTip(fromUtf8(text));
}

QLabel* QtStatusBar::panelLabel(Panel panel) const {
    return m_labels[slot(panel)];
}

}  // namespace tolvane::platform
