// The About dialog on the offscreen platform: its text, placement, the one
// instance, keyboard handling and the maker's pictures and pointer.
#include "assist/info_form.h"

#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "assist/info_form_holder.h"
#include "assist/version_text.h"
#include "tests/support/fixed_clock.h"

using tolvane::assist::InfoForm;
using tolvane::assist::InfoFormHolder;

// One fixed clock and a visit counter are shared by all tests; init resets both before each one.
class InfoFormTest : public QObject {
    Q_OBJECT

private:
    tolvane::test::FixedClock m_clock{{2031, 3, 4, 10, 0, 0}};
    int m_visits = 0;

    // The services are the clock, a visit callback that counts calls, and the screen rectangle
    // used for placement, 1024 by 768 unless a test passes another.
    InfoForm::Services services(QRect screen = QRect(0, 0, 1024, 768)) {
        return {m_clock, [this] { ++m_visits; }, [screen] { return screen; }};
    }

    template <typename T>
    static T* child(QWidget& window, const QString& name) {
        // If a control is missing, qFatal stops the run instead of letting a null pointer be
        // dereferenced later.
        T* found = window.findChild<T*>(name);
        if (found == nullptr)
            qFatal("no control named %s", qPrintable(name));
        return found;
    }

    // Counts the info dialogs not yet deleted, whether shown or hidden.
    static int openDialogs() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<InfoForm*>(widget) != nullptr ? 1 : 0;
        return count;
    }

    // Lets a dialog closed with WA_DeleteOnClose go.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private Q_SLOTS:
    // Runs before every test function, so a test that changes the clock does not affect the next
    // one.
    void init() {
        m_visits = 0;
        m_clock.set({2031, 3, 4, 10, 0, 0});
    }

    void versionText() { QCOMPARE(tolvane::assist::VersionText(), QStringLiteral(" (V3.0)")); }

    void textPieceByPiece() {
        const QString expected = QStringLiteral(
            "Tolvane (V3.0) – Problemlos Datei-Attribute und -Datum einstellen\n"
            "\n"
            "© 2002 - 2031 Orbisto Software, info@orbisto.example.\n"
            "\n"
            "Tolvane gehört zu einer ganzen Serie von nützlichen, kleinen Helfern im PC-Alltag. Interesse? "
            "Weitere "
            "Infos gibt es im Internet unter WWW.ORBISTO.EXAMPLE. Mit einem Klick auf den Taster links unten "
            "können "
            "Sie sich direkt verbinden lassen ...");
        QCOMPARE(InfoForm::labelText(2031), expected);
        // No piece may carry an access-key mark.
        QVERIFY(!expected.contains(QLatin1Char('&')));
    }

    void loadStep() {
        InfoFormHolder holder(services());
        InfoForm* form = holder.show();
        // No parent window and no modality, so the dialog stands on its own beside the program.
        QVERIFY(form->parentWidget() == nullptr);  // no owner window
        QCOMPARE(form->windowModality(), Qt::NonModal);
        QCOMPARE(form->windowTitle(), QStringLiteral("Tolvane - Info"));
        QCOMPARE(child<QLabel>(*form, QStringLiteral("Label_0"))->text(), InfoForm::labelText(2031));
        auto* visit = child<QPushButton>(*form, QStringLiteral("Btn_1"));
        auto* close = child<QPushButton>(*form, QStringLiteral("Btn_3"));
        QCOMPARE(visit->text(), QStringLiteral("Orbisto besuchen"));
        QCOMPARE(close->text(), QStringLiteral("&Schliessen"));
        QCOMPARE(
            visit->toolTip(),
            QStringLiteral("... startet Ihren Internet-Browser mit dem Ziel https://www.orbisto.example"));
        QCOMPARE(close->toolTip(), QStringLiteral("... bringt Sie zurück zum Programm"));
        QCOMPARE(child<QLabel>(*form, QStringLiteral("Image1"))->toolTip(),
                 QStringLiteral(
                     "Klicken Sie hier, um noch mehr interessante Orbisto-Programme kennenzulernen ..."));
        // Neither button is the default, so Return acts on whichever button has focus.
        QVERIFY(!visit->isDefault() && !close->isDefault());
    }

    void labelFontIsArialOrItsMetricTwin() {
        InfoFormHolder holder(services());
        const QFont font = child<QLabel>(*holder.show(), QStringLiteral("Label_0"))->font();
        // 9.75 points, neither bold nor italic.
        QCOMPARE(font.pointSizeF(), 9.75);
        QVERIFY(!font.bold() && !font.italic());
        const QString family = QFontInfo(font).family();
        // The family must be the expected one or one of its metric-compatible twins. On a system
        // without the twin installed, any family is accepted.
        QVERIFY2(QSet<QString>(
                     {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")})
                         .contains(family) ||
                     !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")),
                 qPrintable(family));
    }

    void firstLineStaysOnOneLine() {
        InfoFormHolder holder(services());
        auto* label = child<QLabel>(*holder.show(), QStringLiteral("Label_0"));
        const QString firstLine = InfoForm::labelText(2031).section(QLatin1Char('\n'), 0, 0);
        // The first line has to fit the label's inner width without wrapping.
        QVERIFY2(label->fontMetrics().horizontalAdvance(firstLine) <= label->contentsRect().width(),
                 "the first line would wrap");
    }

    void placement_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<bool>("topLeft");
        // A screen no wider than 640 or no taller than 480 puts the dialog at its top-left corner;
        // a screen at least 641 by 481 centres it.
        QTest::newRow("640 x 480") << QRect(0, 0, 640, 480) << true;
        QTest::newRow("1024 x 480") << QRect(0, 0, 1024, 480) << true;
        QTest::newRow("640 x 1024") << QRect(0, 0, 640, 1024) << true;
        QTest::newRow("641 x 481") << QRect(0, 0, 641, 481) << false;
        QTest::newRow("800 x 600") << QRect(0, 0, 800, 600) << false;
        // The screen's own origin is added, so a second screen at an offset is handled too.
        QTest::newRow("second screen 1280 x 1024") << QRect(1920, 56, 1280, 1024) << false;
    }

    void placement() {
        QFETCH(QRect, screen);
        QFETCH(bool, topLeft);
        InfoFormHolder holder(services(screen));
        InfoForm* form = holder.show();
        const QSize outer = form->frameGeometry().size();
        // Centring adds half the spare width and height to the screen's corner, using integer
        // division.
        const QPoint expected = topLeft ? screen.topLeft()
                                        : screen.topLeft() + QPoint((screen.width() - outer.width()) / 2,
                                                                    (screen.height() - outer.height()) / 2);
        QCOMPARE(form->frameGeometry().topLeft(), expected);
    }

    void centringRoundsHalvesTowardZero_data() {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("odd differences") << QSize(626, 325) << QPoint(87, 137);  // 175 / 2, 275 / 2
        QTest::newRow("even differences") << QSize(600, 300) << QPoint(100, 150);
        // Worked numbers: 800 - 803 = -3 and 600 - 605 = -5; halved with truncation toward zero
        // these give -1 and -2, not -2 and -3.
        QTest::newRow("window wider and taller") << QSize(803, 605) << QPoint(-1, -2);  // -3 / 2, -5 / 2
    }

    void centringRoundsHalvesTowardZero() {
        QFETCH(QSize, outer);
        QFETCH(QPoint, expected);
        QCOMPARE(tolvane::assist::infoFormPosition(QRect(0, 0, 800, 600), outer), expected);
    }

    // While the dialog is open, show returns the same instance and keeps its first text even after
    // the clock's year changes. Only a dialog built after closing picks up the new year.
    void oneInstanceKeepsItsText() {
        InfoFormHolder holder(services());
        InfoForm* first = holder.show();
        m_clock.set({2032, 1, 1, 0, 0, 1});
        QCOMPARE(holder.show(), first);
        QCOMPARE(openDialogs(), 1);
        // A dialog that stays open across the turn of the year keeps the old one.
        QVERIFY(
            child<QLabel>(*first, QStringLiteral("Label_0"))->text().contains(QStringLiteral("2002 - 2031")));

        QTest::mouseClick(child<QPushButton>(*first, QStringLiteral("Btn_3")), Qt::LeftButton);
        // WA_DeleteOnClose defers deletion, so posted deletes are flushed before the holder is
        // checked.
        flushDeletes();
        QVERIFY(holder.current() == nullptr);
        QCOMPARE(openDialogs(), 0);

        InfoForm* second = holder.show();
        QVERIFY(child<QLabel>(*second, QStringLiteral("Label_0"))
                    ->text()
                    .contains(QStringLiteral("2002 - 2032")));
    }

    // Destroying the holder also deletes a dialog that is still open.
    void holderDiscardsAnOpenDialog() {
        {
            InfoFormHolder holder(services());
            holder.show();
            QCOMPARE(openDialogs(), 1);
        }
        QCOMPARE(openDialogs(), 0);
    }

    void keyboard() {
        InfoFormHolder holder(services());
        InfoForm* form = holder.show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        auto* visit = child<QPushButton>(*form, QStringLiteral("Btn_1"));
        // Focus starts on the visit button, so Return and Enter both press it, and the dialog
        // stays open.
        QCOMPARE(form->focusWidget(), visit);

        // Keys go where the keyboard focus is, as the user types them.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(m_visits, 2);
        QVERIFY(form->isVisible());

        // Escape does not close this dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        flushDeletes();
        QVERIFY(holder.current() != nullptr && form->isVisible());

        // The access key presses the button as a short animated click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        // Alt+S triggers an animated click on the close button, which finishes later, so the check
        // retries until the dialog is gone.
        QTRY_VERIFY(holder.current() == nullptr);
        QCOMPARE(m_visits, 2);
    }

    // The visit button and the picture both call the visit callback, once per click, and neither
    // closes the dialog.
    void visitButtonAndPictureOpenTheSiteAndStayOpen() {
        InfoFormHolder holder(services());
        InfoForm* form = holder.show();
        QTest::mouseClick(child<QPushButton>(*form, QStringLiteral("Btn_1")), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(*form, QStringLiteral("Image1")), Qt::LeftButton);
        QTest::mouseClick(child<QLabel>(*form, QStringLiteral("Image1")), Qt::LeftButton);
        QCOMPARE(m_visits, 3);
        flushDeletes();
        QVERIFY(holder.current() == form && form->isVisible());
    }

    // Closing through the window's close box deletes the dialog just as the close button does.
    void closeBoxDiscardsTheDialog() {
        InfoFormHolder holder(services());
        holder.show()->close();
        flushDeletes();
        QVERIFY(holder.current() == nullptr);
    }

    void tallBannerAndTwoColourPointer() {
        InfoFormHolder holder(services());
        auto* picture = child<QLabel>(*holder.show(), QStringLiteral("Image1"));
        // The banner is 224 by 1020 pixels.
        QCOMPARE(picture->pixmap().size(), QSize(224, 1020));

        const QCursor pointer = picture->cursor();
        QCOMPARE(pointer.shape(), Qt::BitmapCursor);
        QCOMPARE(pointer.hotSpot(), QPoint(2, 1));
        // The pointer is a 32 by 32 bitmap. Each pixel is either fully transparent or fully opaque
        // black or white.
        const QImage image = pointer.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(32, 32));
        QSet<QRgb> colours;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                QCOMPARE(qAlpha(pixel), 255);
                colours.insert(pixel);
                ++opaque;
            }
        }
        QCOMPARE(colours, QSet<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        // The hot spot lies on the drawing, not in a transparent corner.
        QCOMPARE(qAlpha(image.pixel(pointer.hotSpot())), 255);
        // More than 100 opaque pixels shows a real drawing rather than a few stray dots.
        QVERIFY(opaque > 100);
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(InfoFormTest)
#include "info_form_test.moc"
