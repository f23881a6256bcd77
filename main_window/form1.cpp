#include "main_window/form1.h"

#include <algorithm>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>

#include "assist/assist_texts.h"
#include "assist/help_links.h"
#include "assist/info_form_holder.h"
#include "assist/mouse_pointer.h"
#include "changes/apply_run.h"
#include "changes/undo_run.h"
#include "main_window/form1_texts.h"
#include "platform/qt/clickable_picture.h"
#include "platform/qt/line_edit_fields.h"
#include "platform/qt/qt_progress_bar.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_user_interface.h"
#include "platform/qt/twips.h"
#include "platform/qt/work_list_model.h"
#include "platform/qt/work_list_view.h"
#include "platform/uri_list.h"
#include "resources/artwork.h"

namespace tolvane::main_window {

namespace {

using platform::Attribute;
using platform::DateTimeIndex;

// The client area in twips.
constexpr int kClientWidth = 9375;
constexpr int kClientHeight = 6105;

// Geometry in twips, relative to the container.
struct Place {
    int left, top, width, height;
};

struct ButtonPlace {
    Btn btn;
    bool inFrame1;
    Place place;
};
constexpr std::array<ButtonPlace, texts::kCommands.size()> kButtons = {{
    {Btn::SelectAll, true, {120, 3600, 1395, 312}},
    {Btn::SelectNone, true, {1620, 3600, 1395, 312}},
    {Btn::Invert, true, {3120, 3600, 1395, 312}},
    {Btn::RemoveSelected, true, {6180, 3600, 1395, 312}},
    {Btn::ClearList, true, {7680, 3600, 1455, 312}},
    {Btn::Start, false, {7680, 240, 1455, 375}},
    {Btn::Help, false, {7680, 720, 675, 315}},
    {Btn::Info, false, {8460, 720, 675, 315}},
    {Btn::End, false, {7680, 1140, 1455, 315}},
}};

// By platform::Attribute.
constexpr std::array<Place, platform::kAttributeCount> kAttribChk = {{
    {180, 300, 1875, 195},
    {180, 600, 1575, 195},
    {180, 900, 1815, 195},
    {180, 1200, 1575, 195},
}};

// By DateTimeIndex.
struct FieldPlace {
    Place place;
    int maxLength;
};
constexpr std::array<FieldPlace, platform::kDateTimeFieldCount> kDateTime = {{
    {{2880, 1080, 315, 285}, 2},
    {{3180, 1080, 315, 285}, 2},
    {{3480, 1080, 315, 285}, 2},
    {{2880, 660, 315, 285}, 2},
    {{3180, 660, 315, 285}, 2},
    {{3480, 660, 615, 285}, 4},
}};

// Whether a focus change moves between controls. Focus that goes to another
// window or to a popup (the field's context menu) comes back to the same
// field: the user has neither left the field nor entered it anew.
bool movesBetweenControls(Qt::FocusReason reason) {
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            return true;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
        case Qt::NoFocusReason:
            break;
    }
    return false;
}

// Screen readers name a window by its role: the main window is a frame and
// the status bar a status bar, not the plain panes Qt makes of both.
QAccessibleInterface* accessibleRole(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(Form1::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(platform::QtStatusBar::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    return nullptr;
}

void installAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleRole);
        return true;
    }();
    (void)installed;
}

// The local paths of the chosen URLs, from their encoded bytes so that no name is changed on the way.
std::optional<std::vector<platform::Path>> localPaths(const QList<QUrl>& urls) {
    std::vector<platform::Path> paths;
    for (const QUrl& url : urls) {
        const QByteArray encoded = url.toEncoded();
        if (auto path = platform::localPathFromFileUri(
                std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size()))))
            paths.push_back(std::move(*path));
    }
    if (paths.empty())
        return std::nullopt;
    return paths;
}

// The list commands in the order of their buttons, left to right.
constexpr std::array<Btn, 5> kListCommands = {Btn::SelectAll, Btn::SelectNone, Btn::Invert,
                                              Btn::RemoveSelected, Btn::ClearList};
static_assert(std::ranges::all_of(kListCommands,
                                  [](Btn btn) { return texts::commandSlot(btn) < texts::kCommands.size(); }));

// The design's number of a button, for its object name.
int designIndex(Btn btn) {
    return static_cast<int>(btn);
}

Qt::CheckState checkState(worklist::BoxState state) {
    switch (state) {
        case worklist::BoxState::Checked:
            return Qt::Checked;
        case worklist::BoxState::Grey:
            return Qt::PartiallyChecked;
        case worklist::BoxState::Unchecked:
            break;
    }
    return Qt::Unchecked;
}

worklist::BoxState boxState(Qt::CheckState state) {
    switch (state) {
        case Qt::Checked:
            return worklist::BoxState::Checked;
        case Qt::PartiallyChecked:
            return worklist::BoxState::Grey;
        case Qt::Unchecked:
            break;
    }
    return worklist::BoxState::Unchecked;
}

}  // namespace

Form1::Form1(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_services(services) {
    installAccessibleRoles();
    setObjectName(QStringLiteral("Form1"));
    m_dpi = logicalDpiX();
    createControls();
    createListMenu();
    setTabOrder();
    connectEvents();
    load();
}

Form1::~Form1() = default;

void Form1::createControls() {
    const auto place = [this](QWidget* widget, const Place& p) {
        widget->setGeometry(platform::twipsRect(p.left, p.top, p.width, p.height, m_dpi));
    };
    const auto name = [](QWidget* widget, const QString& objectName, const QString& accessibleName) {
        widget->setObjectName(objectName);
        widget->setAccessibleName(accessibleName);
    };

    setFixedSize(platform::twipsToPixels(kClientWidth, m_dpi), platform::twipsToPixels(kClientHeight, m_dpi));
    // The layout is measured for a small dialog font; wider defaults would clip the captions.
    QFont dialogFont = font();
    dialogFont.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Helvetica")});
    dialogFont.setStyleHint(QFont::SansSerif);
    dialogFont.setPointSizeF(8.0);
    setFont(dialogFont);
    setWindowIcon(resources::artwork(QStringLiteral("icons/tolvane")));

    m_frame1 = new QGroupBox(texts::text(texts::kFrame1), this);
    name(m_frame1, QStringLiteral("Frame1"), texts::text(texts::kFrame1));
    place(m_frame1, {60, 0, 9255, 4095});
    m_frame2 = new QGroupBox(texts::text(texts::kFrame2), this);
    name(m_frame2, QStringLiteral("Frame2"), texts::text(texts::kFrame2));
    place(m_frame2, {60, 4200, 9255, 1575});

    m_model = new platform::WorkListModel(resources::artwork(QStringLiteral("icons/folder")),
                                          resources::artwork(QStringLiteral("icons/paper")),
                                          m_services.regionalFormat, this);
    m_liste = new platform::WorkListView(m_frame1);
    m_liste->setWorkListModel(m_model);
    name(m_liste, QStringLiteral("Liste"), texts::text(texts::kFrame1));
    place(m_liste, {120, 240, 9015, 3255});

    for (const ButtonPlace& b : kButtons) {
        const texts::Command& command = *texts::findCommand(b.btn);
        auto* created = new QPushButton(texts::text(command.caption), b.inFrame1 ? m_frame1 : m_frame2);
        name(created, QStringLiteral("Btn_%1").arg(designIndex(b.btn)),
             texts::withoutAccelerator(command.caption));
        created->setAutoDefault(false);
        place(created, b.place);
        m_btn.at(texts::commandSlot(b.btn)) = created;
    }
    QFont bold = button(Btn::Start)->font();
    bold.setBold(true);
    button(Btn::Start)->setFont(bold);

    for (const Attribute attribute : platform::kAttributes) {
        const std::size_t index = platform::indexOf(attribute);
        auto* box = new QCheckBox(texts::text(texts::kAttribChk.at(index)), m_frame2);
        // Numbered from 1, as the design numbers the boxes.
        name(box, QStringLiteral("AttribChk_%1").arg(index + 1),
             texts::withoutAccelerator(texts::kAttribChk.at(index)));
        place(box, kAttribChk.at(index));
        m_attribChk.at(index) = box;
    }

    m_touchChk = new QCheckBox(texts::text(texts::kTouchChk), m_frame2);
    name(m_touchChk, QStringLiteral("TouchChk"), texts::text(texts::kTouchChk));
    place(m_touchChk, {2280, 240, 1935, 315});
    // Its caption is a little wider than its box in our font; the rule beside it leaves room.
    if (m_touchChk->sizeHint().width() > m_touchChk->width())
        m_touchChk->resize(m_touchChk->sizeHint().width(), m_touchChk->height());

    for (std::size_t index = 0; index < m_dateTime.size(); ++index) {
        const FieldPlace& f = kDateTime.at(index);
        auto* field = new QLineEdit(m_frame2);
        name(field, QStringLiteral("DateTime_%1").arg(index), texts::text(texts::kDateTimeNames.at(index)));
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(f.maxLength);
        // The small fields show their digits without the style's inner margins.
        field->setTextMargins(0, 0, 0, 0);
        field->setContentsMargins(0, 0, 0, 0);
        place(field, f.place);
        m_dateTime.at(index) = field;
    }

    m_toolTipCheck = new QCheckBox(texts::text(texts::kToolTipCheck), m_frame2);
    name(m_toolTipCheck, QStringLiteral("ToolTipCheck"), texts::withoutAccelerator(texts::kToolTipCheck));
    place(m_toolTipCheck, {4620, 660, 2895, 195});

    m_bar = new QProgressBar(m_frame2);
    name(m_bar, QStringLiteral("Bar"), texts::text(texts::kBarName));
    m_bar->setTextVisible(false);
    place(m_bar, {4620, 240, 2955, 315});
    m_progress = std::make_unique<platform::QtProgressBar>(m_bar);

    const std::array<Place, 2> rules = {{{2100, 120, 25, 1335}, {4440, 120, 25, 1275}}};
    for (std::size_t index = 0; index < rules.size(); ++index) {
        auto* rule = new QFrame(m_frame2);
        rule->setObjectName(QStringLiteral("Frame3_%1").arg(index));
        rule->setFrameShape(QFrame::VLine);
        rule->setFrameShadow(QFrame::Sunken);
        place(rule, rules.at(index));
        // A rule drawn 25 twips wide would vanish at 96 dpi.
        rule->setMinimumWidth(2);
        m_frame3.at(index) = rule;
    }

    const std::array<std::pair<QString, Place>, 2> labels = {
        {{texts::text(texts::kLabelDate), {2280, 720, 510, 195}},
         {texts::text(texts::kLabelTime), {2475, 1140, 315, 195}}}};
    for (std::size_t index = 0; index < labels.size(); ++index) {
        auto* label = new QLabel(labels.at(index).first, m_frame2);
        label->setObjectName(QStringLiteral("Label1_%1").arg(index));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(label, labels.at(index).second);
        m_label1.at(index) = label;
    }
    m_label1[0]->setBuddy(dateTime(DateTimeIndex::Day));
    m_label1[1]->setBuddy(dateTime(DateTimeIndex::Hour));

    m_image1 = new platform::ClickablePicture(m_frame2);
    name(m_image1, QStringLiteral("Image1"), texts::text(texts::kImage1Name));
    m_image1->setPixmap(resources::artwork(QStringLiteral("banner")).pixmap(QSize(1020, 224)));
    m_image1->setScaledContents(true);
    m_image1->setCursor(assist::mousePointer());
    place(m_image1, {4620, 960, 2955, 480});

    m_status = new platform::QtStatusBar(m_dpi, this);
    name(m_status, QStringLiteral("Status"), texts::text(texts::kStatusName));
    place(m_status, {0, 5850, 9375, 255});

    m_ui = std::make_unique<platform::QtUserInterface>(this);
    m_dateTimeFields = std::make_unique<platform::LineEditFields>(m_dateTime);
    m_workList =
        std::make_unique<worklist::WorkList>(*m_model, *m_status, *m_progress, *m_ui, m_services.fileSystem);
    m_dateTimeLogic = std::make_unique<changes::DateTimeFieldsLogic>(*m_dateTimeFields, m_services.clock);
}

void Form1::createListMenu() {
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListeMenu"));
    m_addFiles = m_listMenu->addAction(texts::text(texts::kAddFiles), this, &Form1::addFiles);
    m_addFiles->setObjectName(QStringLiteral("AddFiles"));
    // Einfg opens it from the list, as in the file managers' own dialogs.
    m_addFiles->setShortcut(QKeySequence(Qt::Key_Insert));
    m_addFiles->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_liste->addAction(m_addFiles);
    m_addFolder = m_listMenu->addAction(texts::text(texts::kAddFolder), this, &Form1::addFolder);
    m_addFolder->setObjectName(QStringLiteral("AddFolder"));
    m_listMenu->addSeparator();
    for (std::size_t i = 0; i < kListCommands.size(); ++i) {
        const Btn btn = kListCommands.at(i);
        const texts::Command* command = texts::findCommand(btn);
        if (command == nullptr)
            continue;  // never: checked above, at compile time
        QAction* action =
            m_listMenu->addAction(texts::text(command->caption), this, [this, btn] { Btn_Click(btn); });
        action->setObjectName(QStringLiteral("Liste_Btn_%1").arg(designIndex(btn)));
        m_listCommands.at(i) = action;
    }
    // Sorting is a header click for the mouse; the keyboard reaches it here.
    m_sortMenu = m_listMenu->addMenu(texts::text(texts::kSortBy));
    m_sortMenu->setObjectName(QStringLiteral("ListeSortMenu"));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString header = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_sortMenu->addAction(header, this, [this, column] { Liste_ColumnClick(column + 1); });
    }
    m_listMenu->addSeparator();
    m_undo = m_listMenu->addAction(texts::text(texts::kUndoLastRun), this, &Form1::UndoLastRun);
    m_undo->setObjectName(QStringLiteral("UndoLastRun"));
    m_undo->setShortcut(QKeySequence::Undo);
    // Ctrl+Z anywhere in the window but in a date or time field, which has its own undo.
    m_undo->setShortcutContext(Qt::WindowShortcut);
    addAction(m_undo);
    connect(m_listMenu, &QMenu::aboutToShow, this, &Form1::updateListMenu);
    m_liste->setContextMenu(m_listMenu);
}

void Form1::updateListMenu() {
    // The commands can do in the menu what their buttons can do now.
    for (std::size_t i = 0; i < kListCommands.size(); ++i)
        m_listCommands.at(i)->setEnabled(button(kListCommands.at(i))->isEnabled() && !busy());
    m_sortMenu->setEnabled(!busy());
    m_undo->setEnabled(m_services.journals != nullptr && !busy());
}

void Form1::setTabOrder() {
    // The keyboard order of the controls, first to last.
    const std::array<QWidget*, 22> order = {m_liste,
                                            button(Btn::SelectAll),
                                            button(Btn::SelectNone),
                                            button(Btn::Invert),
                                            button(Btn::RemoveSelected),
                                            button(Btn::ClearList),
                                            attribChk(Attribute::ReadOnly),
                                            attribChk(Attribute::Archive),
                                            attribChk(Attribute::System),
                                            attribChk(Attribute::Hidden),
                                            m_touchChk,
                                            dateTime(DateTimeIndex::Day),
                                            dateTime(DateTimeIndex::Month),
                                            dateTime(DateTimeIndex::Year),
                                            dateTime(DateTimeIndex::Hour),
                                            dateTime(DateTimeIndex::Minute),
                                            dateTime(DateTimeIndex::Second),
                                            m_toolTipCheck,
                                            button(Btn::Start),
                                            button(Btn::Help),
                                            button(Btn::Info),
                                            button(Btn::End)};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // The frames, rules, labels, the bar and the banner take no focus.
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_image1->setFocusPolicy(Qt::NoFocus);
}

void Form1::connectEvents() {
    for (const texts::Command& command : texts::kCommands) {
        const Btn btn = command.btn;
        connect(button(btn), &QPushButton::clicked, this, [this, btn] { Btn_Click(btn); });
    }
    connect(m_liste, &platform::WorkListView::listClicked, this, &Form1::Liste_Click);
    connect(m_liste, &platform::WorkListView::columnClicked, this, &Form1::Liste_ColumnClick);
    connect(m_liste, &platform::WorkListView::dropped, this, &Form1::Liste_OLEDragDrop);
    connect(m_liste, &platform::WorkListView::pasted, this, &Form1::Liste_Paste);
    // One step at a time: a drop is refused while another step runs.
    m_liste->setDropGate([this] { return !busy(); });
    m_workList->setRefreshHandler([this] { ChkSituation(); });
    m_model->setAnswer([this] { m_ui->answerWithoutInput(); });
    connect(m_touchChk, &QCheckBox::clicked, this, &Form1::TouchChk_Click);
    connect(m_toolTipCheck, &QCheckBox::clicked, this, &Form1::ToolTipCheck_Click);
    m_image1->onClick = [this] { Image1_Click(); };
    for (QLineEdit* field : m_dateTime)
        field->installEventFilter(this);
}

void Form1::load() {
    setWindowTitle(texts::text(texts::kCaption));
    m_toolTipCheck->setToolTip(texts::text(texts::kToolTipCheckHint));
    m_image1->setToolTip(assist::texts::bannerHint());
    UserInfoLeereListe();
    m_dateTimeLogic->InitDateTime();
    ChkSituation();
}

platform::ListRows& Form1::rows() {
    return *m_model;
}

void Form1::Btn_Click(Btn btn) {
    const texts::Command* command = texts::findCommand(btn);
    if (command == nullptr || (command->waitsForIntake && busy()))
        return;
    switch (btn) {
        case Btn::ClearList:
            m_model->clear();
            focusListe();
            UserInfoLeereListe();
            ChkSituation();
            break;
        case Btn::SelectAll:
            ListeSelect(worklist::SelectionMode::SelectAll);
            focusListe();
            ChkSituation();
            break;
        case Btn::SelectNone:
            ListeSelect(worklist::SelectionMode::SelectNone);
            focusListe();
            ChkSituation();
            break;
        case Btn::Invert:
            ListeSelect(worklist::SelectionMode::Invert);
            focusListe();
            ChkSituation();
            break;
        case Btn::RemoveSelected:
            ClearAllSelectedItems();
            focusListe();
            ChkSituation();
            break;
        case Btn::Info:
            ShowInfoForm();
            break;
        case Btn::Start:
            SetNewAttributes();
            break;
        case Btn::End:
            close();
            break;
        case Btn::Help:
            ShowOnlineHelp();
            break;
    }
}

void Form1::focusListe() {
    m_liste->setFocus(Qt::OtherFocusReason);
}

void Form1::UserInfo(const std::string& text) {
    m_workList->UserInfo(text);
}

void Form1::UserInfoLeereListe() {
    m_workList->UserInfoLeereListe();
}

void Form1::ChkSituation() {
    applySummary(m_workList->ChkSituation(m_touchChk->isChecked()));
}

void Form1::applySummary(const worklist::Summary& summary) {
    button(Btn::RemoveSelected)->setEnabled(summary.selection);
    button(Btn::Start)->setEnabled(summary.selection);
    for (const Attribute attribute : platform::kAttributes) {
        QCheckBox* check = attribChk(attribute);
        const worklist::BoxState state = summary.boxes.at(platform::indexOf(attribute));
        check->setEnabled(summary.selection);
        // Grey only where the entries differ; the user can click back to it there.
        check->setTristate(state == worklist::BoxState::Grey);
        check->setCheckState(checkState(state));
    }
    m_touchChk->setEnabled(summary.selection);
    const QColor fieldColour = summary.dateFieldsEnabled ? palette().color(QPalette::Active, QPalette::Base)
                                                         : m_frame1->palette().color(QPalette::Window);
    for (QLineEdit* field : m_dateTime) {
        field->setEnabled(summary.dateFieldsEnabled);
        QPalette colours = field->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::Base, fieldColour);
        field->setPalette(colours);
    }
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, also with the About dialog open.
    event->accept();
    m_closing = true;
    m_waitingPaths.clear();
    m_workList->requestStop();
    QCoreApplication::quit();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        for (std::size_t index = 0; index < m_dateTime.size(); ++index) {
            QLineEdit* field = m_dateTime.at(index);
            if (watched != field || !movesBetweenControls(reason))
                continue;
            const auto which = static_cast<DateTimeIndex>(index);
            if (event->type() == QEvent::FocusIn) {
                if (reason == Qt::MouseFocusReason) {
                    // The click that brings the focus places the caret afterwards; select after it.
                    QMetaObject::invokeMethod(
                        this,
                        [this, field, which] {
                            if (field->hasFocus())
                                DateTime_GotFocus(which);
                        },
                        Qt::QueuedConnection);
                } else {
                    DateTime_GotFocus(which);
                }
            } else {
                DateTime_LostFocus(which);
                // A correction gave the field the focus back, selected and with
                // its caret on: the line edit must not take this stale focus-out.
                if (field->hasFocus())
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::Liste_Click() {
    // A click in the middle of an intake would re-read every row at once; the
    // intake's own refresh shows the selection when it ends.
    if (busy())
        return;
    ChkSituation();
}

void Form1::TouchChk_Click() {
    if (busy())
        return;
    ChkSituation();
}

void Form1::Liste_OLEDragDrop(const std::optional<std::vector<platform::Path>>& paths) {
    m_waitingPaths.push_back(paths);
    takeWaitingPaths();
}

void Form1::Liste_Paste(const std::optional<std::vector<platform::Path>>& paths) {
    // Like a drop, which is refused while one is taken in; a held Ctrl+V must not pile up intakes.
    if (busy()) {
        m_ui->beep();
        return;
    }
    takePaths(paths);
}

bool Form1::takePaths(std::optional<std::vector<platform::Path>> paths) {
    if (m_closing || m_waitingPaths.size() >= kMaxWaitingLists)
        return false;
    m_waitingPaths.push_back(std::move(paths));
    // Never inside the caller's handler: a socket or a dialog must be done before an intake lets events run.
    QMetaObject::invokeMethod(this, &Form1::takeWaitingPaths, Qt::QueuedConnection);
    return true;
}

bool Form1::busy() const {
    // The one place that says what a running step means for input: lists of
    // paths wait for its end; drops, clicks and the commands that change or
    // re-read entries are ignored; "&Ende", "H&ilfe", "&Info" and closing the
    // window are not.
    return !m_workList->busy().idle();
}

void Form1::takeWaitingPaths() {
    // An intake started here lets events run; lists arriving meanwhile wait
    // and are taken by this loop once it has ended.
    while (!busy() && !m_closing && !m_waitingPaths.empty()) {
        const auto paths = std::move(m_waitingPaths.front());
        m_waitingPaths.pop_front();
        m_workList->takeDrop(paths);
    }
}

void Form1::bringToFront() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    // An open question or message goes in front of the window: without a
    // window manager that keeps it above its parent, raising the window alone
    // would hide the box the program waits on.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr)
        front = this;
    front->raise();
    front->activateWindow();
}

void Form1::addFiles() {
    const QList<QUrl> chosen = QFileDialog::getOpenFileUrls(this, texts::text(texts::kAddFilesTitle));
    if (!chosen.isEmpty())
        takePaths(localPaths(chosen));
}

void Form1::addFolder() {
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(this, texts::text(texts::kAddFolderTitle));
    if (!chosen.isEmpty())
        takePaths(localPaths({chosen}));
}

void Form1::Liste_ColumnClick(int position) {
    if (busy())
        return;
    m_workList->Liste_ColumnClick(position);
    ChkSituation();
}

void Form1::ListeSelect(worklist::SelectionMode mode) {
    m_workList->ListeSelect(mode);
}

void Form1::ClearAllSelectedItems() {
    m_workList->ClearAllSelectedItems();
}

void Form1::DateTime_GotFocus(DateTimeIndex field) {
    m_dateTimeLogic->GotFocus(field);
}

void Form1::ToolTipCheck_Click() {
    // Runs after the click has changed the box.
    LoadToolTips(m_toolTipCheck->isChecked());
}

void Form1::Image1_Click() {
    VisitMakerSite();
}

void Form1::DateTime_LostFocus(DateTimeIndex field) {
    // A correction sends the focus back to its field; the field the focus was
    // heading for loses it again on the way, without the user having been there.
    if (m_checkingDateTime)
        return;
    const QScopedValueRollback<bool> checking(m_checkingDateTime, true);
    m_dateTimeLogic->LostFocus(field, *m_ui);
}

void Form1::SetNewAttributes() {
    changes::ApplyPlan plan;
    for (const Attribute attribute : platform::kAttributes)
        plan.boxes.at(platform::indexOf(attribute)) = boxState(attribChk(attribute)->checkState());
    plan.touch = m_touchChk->isChecked();
    plan.when = m_dateTimeLogic->NewDateTime();
    changes::ApplyRun run(*m_model, *m_status, *m_progress, *m_ui, m_services.fileSystem,
                          m_services.journals);
    {
        const worklist::BusyState::Scope step(m_workList->busy(), worklist::Step::Applying);
        run.SetNewAttributes(plan);
    }
    ChkSituation();
    takeWaitingPaths();
}

void Form1::UndoLastRun() {
    // Like "&Start": not while another step runs.
    if (m_services.journals == nullptr || busy())
        return;
    changes::UndoRun undo(*m_status, *m_progress, *m_ui, m_services.fileSystem, *m_services.journals,
                          m_services.regionalFormat);
    changes::UndoRun::Outcome outcome = changes::UndoRun::Outcome::Declined;
    {
        const worklist::BusyState::Scope step(m_workList->busy(), worklist::Step::Undoing);
        outcome = undo.offerAndRun();
    }
    if (outcome == changes::UndoRun::Outcome::Finished || outcome == changes::UndoRun::Outcome::Cancelled)
        ChkSituation();
    takeWaitingPaths();
}

void Form1::LoadToolTips(bool on) {
    const auto hint = [on](const char* text) { return on ? texts::text(text) : QString(); };
    for (QCheckBox* box : m_attribChk)
        box->setToolTip(hint(texts::kAttribChkHint));
    m_liste->setToolTip(hint(texts::kListeHint));
    for (const texts::Command& command : texts::kCommands)
        button(command.btn)->setToolTip(hint(command.hint));
    m_bar->setToolTip(hint(texts::kBarHint));
    m_status->setPanelToolTip(platform::StatusBar::kStatistics, on ? texts::kStatisticsPanelHint : "");
    m_status->setPanelToolTip(platform::StatusBar::kHints, on ? texts::kHintsPanelHint : "");
    for (std::size_t index = 0; index < m_dateTime.size(); ++index)
        m_dateTime.at(index)->setToolTip(hint(texts::kDateTimeHints.at(index)));
    m_touchChk->setToolTip(hint(texts::kTouchChkHint));
}

void Form1::ShowInfoForm() {
    // Created at the first "&Info"; an open dialog is only shown again.
    if (!m_infoForm)
        m_infoForm = std::make_unique<assist::InfoFormHolder>(
            assist::InfoForm::Services{m_services.clock, [this] { VisitMakerSite(); }, {}});
    m_infoForm->show();
}

void Form1::ShowOnlineHelp() {
    assist::HelpLinks(m_services.fileSystem, *m_ui).ShowOnlineHelp();
}

void Form1::VisitMakerSite() {
    assist::HelpLinks(m_services.fileSystem, *m_ui).VisitMakerSite();
}

}  // namespace tolvane::main_window
