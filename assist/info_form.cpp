/*
 * Builds the About dialog from fixed twip coordinates, turned into pixels at the widget's logical
 * DPI, then fills in its texts and places it on the screen. The constructor runs createControls
 * and then load; load places the dialog once with the outer size it has before showing, and
 * showEvent places it again if the frame size has changed since. Banner clicks and button clicks
 * both end in the injected visitMakerSite service or in close. The placement rules are free
 * functions, so they work without a window.
 */
#include "assist/info_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "assist/assist_texts.h"
#include "assist/help_links.h"
#include "assist/mouse_pointer.h"
#include "assist/version_text.h"
#include "platform/qt/clickable_picture.h"
#include "platform/qt/twips.h"
#include "resources/artwork.h"

namespace tolvane::assist {
namespace {

// The client area in twips.
constexpr int kClientWidth = 9390;
constexpr int kClientHeight = 4875;

// Screens up to this size show the dialog in their top-left corner.
constexpr int kSmallScreenWidth = 640;
constexpr int kSmallScreenHeight = 480;

QFont labelFont() {
    // Liberation Sans and Arimo share Arial's metrics, so the text wraps alike.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    return font;
}

QRect primaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the fallback is 640 by 480 at the origin, which infoFormPosition
    // counts as small, so the dialog goes to the top-left corner.
    return screen != nullptr ? screen->geometry() : QRect(0, 0, kSmallScreenWidth, kSmallScreenHeight);
}

}  // namespace

InfoForm::InfoForm(Services services)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_services(std::move(services)) {
    setObjectName(QStringLiteral("InfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Must be set before load runs, because load calls place, which calls screenGeometry.
    if (!m_services.screenGeometry)
        m_services.screenGeometry = primaryScreen;
    // Read once; every twip conversion below uses this value, so it must be set before
    // createControls.
    m_dpi = logicalDpiX();
    createControls();
    load();
}

void InfoForm::createControls() {
    const auto place = [this](QWidget* widget, int left, int top, int width, int height) {
        widget->setGeometry(platform::twipsRect(left, top, width, height, m_dpi));
    };
    setFixedSize(platform::twipsToPixels(kClientWidth, m_dpi), platform::twipsToPixels(kClientHeight, m_dpi));

    auto* picture = new platform::ClickablePicture(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAccessibleName(QStringLiteral("Orbisto"));
    // The pixmap is requested at a fixed size and setScaledContents stretches it to the box placed
    // below.
    picture->setPixmap(resources::artwork(QStringLiteral("banner-tall")).pixmap(QSize(224, 1020)));
    picture->setScaledContents(true);
    picture->setCursor(mousePointer());
    picture->setToolTip(texts::bannerHint());
    picture->onClick = [this] { m_services.visitMakerSite(); };
    place(picture, 60, 120, 975, 4635);
    m_image1 = picture;

    m_label0 = new QLabel(this);
    m_label0->setObjectName(QStringLiteral("Label_0"));
    m_label0->setFont(labelFont());
    m_label0->setTextFormat(Qt::PlainText);
    m_label0->setWordWrap(true);
    m_label0->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed box: what does not fit its height is cut off, never grows the dialog.
    m_label0->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    place(m_label0, 1140, 120, 8115, 3975);

    m_line1 = new QFrame(this);
    m_line1->setObjectName(QStringLiteral("Line1"));
    m_line1->setFrameShape(QFrame::HLine);
    m_line1->setFrameShadow(QFrame::Sunken);
    // A zero-height twip rectangle only fixes the line's y; the frame is then made 2 pixels high,
    // starting one pixel above it, so the sunken line sits on that y.
    const QRect line = platform::twipsRect(1140, 4200, 9300 - 1140, 0, m_dpi);
    m_line1->setGeometry(line.left(), line.top() - 1, line.width(), 2);

    // The indexes are the m_btn slots used by Btn_Click and load; at() throws rather than writing
    // past the four slots.
    const std::array<std::pair<int, QRect>, 2> buttons = {
        {{1, platform::twipsRect(1140, 4320, 1875, 435, m_dpi)},
         {3, platform::twipsRect(7500, 4320, 1845, 435, m_dpi)}}};
    for (const auto& [index, geometry] : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("Btn_%1").arg(index));
        // Enter presses the focused button, as everywhere on the desktop; neither is the default.
        button->setAutoDefault(true);
        button->setGeometry(geometry);
        // The index is captured by value, so each button reports its own number.
        connect(button, &QPushButton::clicked, this, [this, index] { Btn_Click(index); });
        m_btn.at(static_cast<std::size_t>(index)) = button;
    }
    m_btn[1]->setToolTip(texts::visitHintPrefix() + HelpLinks::makerSiteUrl().toString());
    m_btn[3]->setToolTip(texts::closeHint());
    QWidget::setTabOrder(m_btn[1], m_btn[3]);
}

void InfoForm::load() {
    setWindowTitle(texts::productName() + texts::infoCaptionSuffix());
    m_btn[1]->setText(texts::visitButton());
    m_btn[3]->setText(texts::closeButton());
    place();
    // The year is read once, at construction, so an open dialog keeps it.
    m_label0->setText(labelText(m_services.clock.now().year));
    // The label takes no focus, so the first button has it when the dialog opens.
    m_btn[1]->setFocus(Qt::OtherFocusReason);
}

void InfoForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window frame is known only once the window is on the screen.
    if (!event->spontaneous() && frameGeometry().size() != m_placedWith)
        place();
}

void InfoForm::place() {
    // Remembered so that showEvent can tell whether the frame changed after this placement.
    m_placedWith = frameGeometry().size();
    move(infoFormPosition(m_services.screenGeometry(), m_placedWith));
}

void InfoForm::Btn_Click(int index) {
    switch (index) {
        case 1:
            m_services.visitMakerSite();
            break;
        case 3:
            close();
            break;
        default:
            break;
    }
}

QString InfoForm::labelText(int year) {
    const QString lineBreak = QStringLiteral("\n");
    QString text = texts::productName();
    text += VersionText();
    text += texts::dashAfterVersion();
    text += QStringLiteral(" ");
    text += texts::description();
    text += lineBreak + lineBreak;
    text += texts::copyrightOpening();
    // Four digits, zero-padded: 987 gives "0987" and 2024 gives "2024".
    text += QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    text += texts::copyrightRest();
    text += lineBreak + lineBreak;
    text += texts::productName();
    text += QStringLiteral(" ");
    text += texts::seriesText();
    text += texts::makerHost().toUpper();
    text += texts::connectText();
    return text;
}

// For a 1920 by 1080 screen at the origin and a 640 by 300 window this gives (640, 390); for an
// 800-pixel-wide screen and an 801-pixel-wide window, -1 / 2 gives 0.
QPoint centredPosition(const QRect& screen, const QSize& outer) {
    // Integer halves, rounded toward zero also when the window is the larger.
    return screen.topLeft() +
           QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2);
}

QPoint infoFormPosition(const QRect& screen, const QSize& outer) {
    // An 800 by 480 screen still counts as small, because its height is at most 480.
    if (screen.width() <= kSmallScreenWidth || screen.height() <= kSmallScreenHeight)
        return screen.topLeft();
    return centredPosition(screen, outer);
}

void CenterForm(QWidget& window, const QRect& screen) {
    // Applies no small-screen rule; the window's current frame size is used.
    window.move(centredPosition(screen, window.frameGeometry().size()));
}

}  // namespace tolvane::assist
