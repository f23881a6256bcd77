#pragma once

#include <functional>

#include <QLabel>
#include <QMouseEvent>

namespace tolvane::platform {

// A picture that reports a left click released over it, as the banners need.
class ClickablePicture : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
        QLabel::mouseReleaseEvent(event);
    }
};

}  // namespace tolvane::platform
