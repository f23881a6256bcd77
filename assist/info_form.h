#pragma once

#include <array>
#include <functional>

#include <QRect>
#include <QWidget>

#include "platform/date_time.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tolvane::assist {

// The About dialog: the program's name, version and description, the
// copyright up to the present year, a word on the maker's other tools and a
// way to the maker's web site. Built once per showing, without an owner
// window; it deletes itself when closed.
class InfoForm : public QWidget {
    Q_OBJECT

public:
    struct Services {
        const platform::Clock& clock;          // for the year; must outlive the dialog
        std::function<void()> visitMakerSite;  // opens the maker's web site
        // The full screen the dialog is placed on, in pixels; empty: the primary screen.
        std::function<QRect()> screenGeometry;
    };

    // Runs the load step: caption, button captions, placement and text.
    explicit InfoForm(Services services);

    // The dialog's text for `year`: its fifteen pieces joined, "\n" as line break.
    static QString labelText(int year);

    // Btn 1 opens the maker's web site and leaves the dialog open; Btn 3
    // closes it. Other indexes do nothing.
    void Btn_Click(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void load();
    // Top-left on small screens, else centred; with the outer size as it is now.
    void place();

    Services m_services;
    qreal m_dpi = 96.0;
    QSize m_placedWith;  // the outer size the last placement used
    QLabel* m_image1 = nullptr;
    QLabel* m_label0 = nullptr;
    QFrame* m_line1 = nullptr;
    std::array<QPushButton*, 4> m_btn{};  // by index; only 1 and 3 exist
};

// The top-left corner that centres a window of outer size `outer` on
// `screen` (both in pixels), each half rounded toward zero.
QPoint centredPosition(const QRect& screen, const QSize& outer);

// Where the About dialog of outer size `outer` goes on `screen`: the screen's
// top-left corner when the screen is at most 640 pixels wide or at most 480
// high, else centred.
QPoint infoFormPosition(const QRect& screen, const QSize& outer);

// Centres `window`, by its outer size, on `screen`.
void CenterForm(QWidget& window, const QRect& screen);

}  // namespace tolvane::assist
