#include "platform/qt/qt_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>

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
    setPanelText(kStatistics, "0 Dateien");
}

void QtStatusBar::setPanelText(Panel panel, const std::string& text) {
    m_texts[slot(panel)] = text;
    m_labels[slot(panel)]->setText(fromUtf8(text));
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
