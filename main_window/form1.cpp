#include "main_window/form1.h"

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

#include "assist/help_links.h"
#include "assist/info_form_holder.h"
#include "assist/mouse_pointer.h"
#include "assist/tool_tips.h"
#include "changes/apply_run.h"
#include "changes/undo_run.h"
#include "main_window/form1_texts.h"
#include "platform/qt/clickable_picture.h"
#include "platform/qt/qt_progress_bar.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_user_interface.h"
#include "platform/qt/twips.h"
#include "platform/qt/work_list_model.h"
#include "platform/qt/work_list_view.h"
#include "platform/uri_list.h"

namespace tolvane::main_window {

// The six date and time fields as the date logic sees them.
class LineEditFields : public platform::DateTimeFields {
public:
    explicit LineEditFields(const std::array<QLineEdit*, 6>& fields) : m_fields(fields) {}
    std::string text(int index) const override { return platform::toUtf8(field(index)->text()); }
    void setText(int index, const std::string& text) override {
        field(index)->setText(platform::fromUtf8(text));
    }
    void selectAll(int index) override { field(index)->selectAll(); }
    void setFocus(int index) override { field(index)->setFocus(Qt::OtherFocusReason); }

private:
    QLineEdit* field(int index) const { return m_fields.at(static_cast<std::size_t>(index)); }
    std::array<QLineEdit*, 6> m_fields;
};

namespace {

// The client area in twips.
constexpr int kClientWidth = 9375;
constexpr int kClientHeight = 6105;

// Geometry in twips, relative to the container.
struct Place {
    int left, top, width, height;
};

struct ButtonPlace {
    int index;
    bool inFrame1;
    Place place;
};
constexpr std::array<ButtonPlace, 9> kButtons = {{
    {1, true, {120, 3600, 1395, 312}},
    {2, true, {1620, 3600, 1395, 312}},
    {3, true, {3120, 3600, 1395, 312}},
    {4, true, {6180, 3600, 1395, 312}},
    {0, true, {7680, 3600, 1455, 312}},
    {8, false, {7680, 240, 1455, 375}},
    {10, false, {7680, 720, 675, 315}},
    {5, false, {8460, 720, 675, 315}},
    {9, false, {7680, 1140, 1455, 315}},
}};

constexpr std::array<Place, 5> kAttribChk = {{
    {0, 0, 0, 0},  // no box 0
    {180, 300, 1875, 195},
    {180, 600, 1575, 195},
    {180, 900, 1815, 195},
    {180, 1200, 1575, 195},
}};

// DateTime fields by index: hour, minute, second, day, month, year.
struct FieldPlace {
    Place place;
    int maxLength;
};
constexpr std::array<FieldPlace, 6> kDateTime = {{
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
constexpr std::array<int, 5> kListCommands = {1, 2, 3, 4, 0};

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
    setWindowIcon(QIcon(QStringLiteral(":/icons/tolvane.svg")));

    m_frame1 = new QGroupBox(texts::frame1(), this);
    name(m_frame1, QStringLiteral("Frame1"), texts::frame1());
    place(m_frame1, {60, 0, 9255, 4095});
    m_frame2 = new QGroupBox(texts::frame2(), this);
    name(m_frame2, QStringLiteral("Frame2"), texts::frame2());
    place(m_frame2, {60, 4200, 9255, 1575});

    m_model = new platform::WorkListModel(QIcon(QStringLiteral(":/icons/folder.svg")),
                                          QIcon(QStringLiteral(":/icons/paper.svg")),
                                          m_services.regionalFormat, this);
    m_liste = new platform::WorkListView(m_frame1);
    m_liste->setWorkListModel(m_model);
    name(m_liste, QStringLiteral("Liste"), texts::frame1());
    place(m_liste, {120, 240, 9015, 3255});

    for (const ButtonPlace& b : kButtons) {
        auto* button = new QPushButton(texts::btn(b.index), b.inFrame1 ? m_frame1 : m_frame2);
        name(button, QStringLiteral("Btn_%1").arg(b.index), texts::withoutAccelerator(texts::btn(b.index)));
        button->setAutoDefault(false);
        place(button, b.place);
        m_btn.at(static_cast<std::size_t>(b.index)) = button;
    }
    QFont bold = m_btn[8]->font();
    bold.setBold(true);
    m_btn[8]->setFont(bold);

    for (int index = 1; index <= 4; ++index) {
        auto* box = new QCheckBox(texts::attribChk(index), m_frame2);
        name(box, QStringLiteral("AttribChk_%1").arg(index),
             texts::withoutAccelerator(texts::attribChk(index)));
        place(box, kAttribChk.at(static_cast<std::size_t>(index)));
        m_attribChk.at(static_cast<std::size_t>(index)) = box;
    }

    m_touchChk = new QCheckBox(texts::touchChk(), m_frame2);
    name(m_touchChk, QStringLiteral("TouchChk"), texts::touchChk());
    place(m_touchChk, {2280, 240, 1935, 315});
    // Its caption is a little wider than its box in our font; the rule beside it leaves room.
    if (m_touchChk->sizeHint().width() > m_touchChk->width())
        m_touchChk->resize(m_touchChk->sizeHint().width(), m_touchChk->height());

    for (int index = 0; index < 6; ++index) {
        const FieldPlace& f = kDateTime.at(static_cast<std::size_t>(index));
        auto* field = new QLineEdit(m_frame2);
        name(field, QStringLiteral("DateTime_%1").arg(index), texts::dateTimeName(index));
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(f.maxLength);
        // The small fields show their digits without the style's inner margins.
        field->setTextMargins(0, 0, 0, 0);
        field->setContentsMargins(0, 0, 0, 0);
        place(field, f.place);
        m_dateTime.at(static_cast<std::size_t>(index)) = field;
    }

    m_toolTipCheck = new QCheckBox(texts::toolTipCheck(), m_frame2);
    name(m_toolTipCheck, QStringLiteral("ToolTipCheck"), texts::withoutAccelerator(texts::toolTipCheck()));
    place(m_toolTipCheck, {4620, 660, 2895, 195});

    m_bar = new QProgressBar(m_frame2);
    name(m_bar, QStringLiteral("Bar"), QStringLiteral("Fortschritt"));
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
        {{texts::labelDate(), {2280, 720, 510, 195}}, {texts::labelTime(), {2475, 1140, 315, 195}}}};
    for (std::size_t index = 0; index < labels.size(); ++index) {
        auto* label = new QLabel(labels.at(index).first, m_frame2);
        label->setObjectName(QStringLiteral("Label1_%1").arg(index));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(label, labels.at(index).second);
        m_label1.at(index) = label;
    }
    m_label1[0]->setBuddy(m_dateTime[3]);
    m_label1[1]->setBuddy(m_dateTime[0]);

    m_image1 = new platform::ClickablePicture(m_frame2);
    name(m_image1, QStringLiteral("Image1"), QStringLiteral("Orbisto"));
    m_image1->setPixmap(QIcon(QStringLiteral(":/banner.svg")).pixmap(QSize(1020, 224)));
    m_image1->setScaledContents(true);
    m_image1->setCursor(assist::mousePointer());
    place(m_image1, {4620, 960, 2955, 480});

    m_status = new platform::QtStatusBar(m_dpi, this);
    name(m_status, QStringLiteral("Status"), QStringLiteral("Status"));
    place(m_status, {0, 5850, 9375, 255});

    m_ui = std::make_unique<platform::QtUserInterface>(this);
    m_dateTimeFields = std::make_unique<LineEditFields>(m_dateTime);
    m_workList =
        std::make_unique<worklist::WorkList>(*m_model, *m_status, *m_progress, *m_ui, m_services.fileSystem);
    m_dateTimeLogic = std::make_unique<changes::DateTimeFieldsLogic>(*m_dateTimeFields, m_services.clock);
}

void Form1::createListMenu() {
    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("ListeMenu"));
    m_addFiles = m_listMenu->addAction(texts::addFiles(), this, &Form1::addFiles);
    m_addFiles->setObjectName(QStringLiteral("AddFiles"));
    // Einfg opens it from the list, as in the file managers' own dialogs.
    m_addFiles->setShortcut(QKeySequence(Qt::Key_Insert));
    m_addFiles->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_liste->addAction(m_addFiles);
    m_addFolder = m_listMenu->addAction(texts::addFolder(), this, &Form1::addFolder);
    m_addFolder->setObjectName(QStringLiteral("AddFolder"));
    m_listMenu->addSeparator();
    for (std::size_t i = 0; i < kListCommands.size(); ++i) {
        const int index = kListCommands.at(i);
        QAction* action = m_listMenu->addAction(texts::btn(index), this, [this, index] { Btn_Click(index); });
        action->setObjectName(QStringLiteral("Liste_Btn_%1").arg(index));
        m_listCommands.at(i) = action;
    }
    // Sorting is a header click for the mouse; the keyboard reaches it here.
    m_sortMenu = m_listMenu->addMenu(texts::sortBy());
    m_sortMenu->setObjectName(QStringLiteral("ListeSortMenu"));
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QString header = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_sortMenu->addAction(header, this, [this, column] { Liste_ColumnClick(column + 1); });
    }
    m_listMenu->addSeparator();
    m_undo = m_listMenu->addAction(texts::undoLastRun(), this, &Form1::UndoLastRun);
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
    for (std::size_t i = 0; i < kListCommands.size(); ++i) {
        const auto index = static_cast<std::size_t>(kListCommands.at(i));
        m_listCommands.at(i)->setEnabled(m_btn.at(index)->isEnabled() && !m_workList->intakeRunning());
    }
    m_sortMenu->setEnabled(!m_workList->intakeRunning());
    m_undo->setEnabled(m_services.journals != nullptr && !m_workList->intakeRunning());
}

void Form1::setTabOrder() {
    // The keyboard order of the controls, first to last.
    const std::array<QWidget*, 22> order = {
        m_liste,        m_btn[1],       m_btn[2],       m_btn[3],       m_btn[4],      m_btn[0],
        m_attribChk[1], m_attribChk[2], m_attribChk[3], m_attribChk[4], m_touchChk,    m_dateTime[3],
        m_dateTime[4],  m_dateTime[5],  m_dateTime[0],  m_dateTime[1],  m_dateTime[2], m_toolTipCheck,
        m_btn[8],       m_btn[10],      m_btn[5],       m_btn[9]};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    // The frames, rules, labels, the bar and the banner take no focus.
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_image1->setFocusPolicy(Qt::NoFocus);
}

void Form1::connectEvents() {
    for (std::size_t index = 0; index < m_btn.size(); ++index) {
        if (m_btn.at(index) != nullptr)
            connect(m_btn.at(index), &QPushButton::clicked, this,
                    [this, index] { Btn_Click(static_cast<int>(index)); });
    }
    connect(m_liste, &platform::WorkListView::listClicked, this, &Form1::Liste_Click);
    connect(m_liste, &platform::WorkListView::columnClicked, this, &Form1::Liste_ColumnClick);
    connect(m_liste, &platform::WorkListView::dropped, this, &Form1::Liste_OLEDragDrop);
    connect(m_liste, &platform::WorkListView::pasted, this, &Form1::Liste_Paste);
    // One drop at a time: a second one is refused while the first is taken in.
    m_liste->setDropGate([this] { return !m_workList->intakeRunning(); });
    m_workList->setRefreshHandler([this] { ChkSituation(); });
    connect(m_touchChk, &QCheckBox::clicked, this, &Form1::TouchChk_Click);
    connect(m_toolTipCheck, &QCheckBox::clicked, this, &Form1::ToolTipCheck_Click);
    m_image1->onClick = [this] { Image1_Click(); };
    for (QLineEdit* field : m_dateTime)
        field->installEventFilter(this);
}

void Form1::load() {
    setWindowTitle(texts::caption());
    m_toolTipCheck->setToolTip(texts::toolTipCheckHint());
    m_image1->setToolTip(texts::bannerHint());
    UserInfoLeereListe();
    m_dateTimeLogic->InitDateTime();
    ChkSituation();
}

platform::ListRows& Form1::rows() {
    return *m_model;
}

void Form1::Btn_Click(int index) {
    // While a drop is taken in, the commands that reorder, remove or change
    // entries wait for its end: they are ignored until then.
    const bool changesEntries = (index >= 0 && index <= 4) || index == 8;
    if (changesEntries && m_workList->intakeRunning())
        return;
    switch (index) {
        case 0:
            m_model->clear();
            m_model->setFocus();
            UserInfoLeereListe();
            ChkSituation();
            break;
        case 1:
            ListeSelect(1);
            m_model->setFocus();
            ChkSituation();
            break;
        case 2:
            ListeSelect(0);
            m_model->setFocus();
            ChkSituation();
            break;
        case 3:
            ListeSelect(2);
            m_model->setFocus();
            ChkSituation();
            break;
        case 4:
            ClearAllSelectedItems();
            m_model->setFocus();
            ChkSituation();
            break;
        case 5:
            ShowInfoForm();
            break;
        case 8:
            SetNewAttributes();
            break;
        case 9:
            close();
            break;
        case 10:
            ShowOnlineHelp();
            break;
        default:
            break;
    }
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
    m_btn[4]->setEnabled(summary.selection);
    m_btn[8]->setEnabled(summary.selection);
    for (std::size_t box = 1; box <= 4; ++box) {
        QCheckBox* check = m_attribChk.at(box);
        const worklist::BoxState state = summary.boxes.at(box - 1);
        check->setEnabled(summary.selection);
        // Grey only where the entries differ; the user can click back to it there.
        check->setTristate(state == worklist::BoxState::Grey);
        check->setCheckState(state == worklist::BoxState::Checked ? Qt::Checked
                             : state == worklist::BoxState::Grey  ? Qt::PartiallyChecked
                                                                  : Qt::Unchecked);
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
            if (event->type() == QEvent::FocusIn) {
                if (reason == Qt::MouseFocusReason) {
                    // The click that brings the focus places the caret afterwards; select after it.
                    QMetaObject::invokeMethod(
                        this,
                        [this, field, index] {
                            if (field->hasFocus())
                                DateTime_GotFocus(static_cast<int>(index));
                        },
                        Qt::QueuedConnection);
                } else {
                    DateTime_GotFocus(static_cast<int>(index));
                }
            } else {
                DateTime_LostFocus(static_cast<int>(index));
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
    ChkSituation();
}

void Form1::TouchChk_Click() {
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
    return m_workList->intakeRunning() || m_applyRunning;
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
    raise();
    activateWindow();
}

void Form1::addFiles() {
    const QList<QUrl> chosen = QFileDialog::getOpenFileUrls(this, texts::addFilesTitle());
    if (!chosen.isEmpty())
        takePaths(localPaths(chosen));
}

void Form1::addFolder() {
    const QUrl chosen = QFileDialog::getExistingDirectoryUrl(this, texts::addFolderTitle());
    if (!chosen.isEmpty())
        takePaths(localPaths({chosen}));
}

void Form1::Liste_ColumnClick(int position) {
    if (m_workList->intakeRunning())
        return;
    m_workList->Liste_ColumnClick(position);
    ChkSituation();
}

void Form1::ListeSelect(int mode) {
    m_workList->ListeSelect(mode);
}

void Form1::ClearAllSelectedItems() {
    m_workList->ClearAllSelectedItems();
}

void Form1::DateTime_GotFocus(int index) {
    m_dateTimeLogic->GotFocus(index);
}

void Form1::ToolTipCheck_Click() {
    // Runs after the click has changed the box.
    LoadToolTips(m_toolTipCheck->isChecked() ? 1 : 0);
}

void Form1::Image1_Click() {
    VisitMakerSite();
}

void Form1::DateTime_LostFocus(int index) {
    // A correction sends the focus back to its field; the field the focus was
    // heading for loses it again on the way, without the user having been there.
    if (m_checkingDateTime)
        return;
    const QScopedValueRollback<bool> checking(m_checkingDateTime, true);
    m_dateTimeLogic->LostFocus(index, *m_ui);
}

void Form1::SetNewAttributes() {
    changes::ApplyPlan plan;
    for (std::size_t box = 1; box <= 4; ++box) {
        switch (m_attribChk.at(box)->checkState()) {
            case Qt::Checked:
                plan.boxes.at(box - 1) = worklist::BoxState::Checked;
                break;
            case Qt::PartiallyChecked:
                plan.boxes.at(box - 1) = worklist::BoxState::Grey;
                break;
            case Qt::Unchecked:
                plan.boxes.at(box - 1) = worklist::BoxState::Unchecked;
                break;
        }
    }
    plan.touch = m_touchChk->isChecked();
    plan.when = m_dateTimeLogic->NewDateTime();
    changes::ApplyRun run(*m_model, *m_status, *m_progress, *m_ui, m_services.fileSystem,
                          m_services.journals);
    m_applyRunning = true;
    run.SetNewAttributes(plan);
    m_applyRunning = false;
    ChkSituation();
    takeWaitingPaths();
}

void Form1::UndoLastRun() {
    // Like "&Start": not while entries are taken in, and never twice at once.
    if (m_services.journals == nullptr || m_workList->intakeRunning() || m_applyRunning)
        return;
    changes::UndoRun undo(*m_status, *m_progress, *m_ui, m_services.fileSystem, *m_services.journals,
                          m_services.regionalFormat);
    m_applyRunning = true;
    const changes::UndoRun::Outcome outcome = undo.offerAndRun();
    m_applyRunning = false;
    if (outcome == changes::UndoRun::Outcome::Finished || outcome == changes::UndoRun::Outcome::Cancelled)
        ChkSituation();
    takeWaitingPaths();
}

void Form1::LoadToolTips(int mode) {
    for (const assist::SwitchableHint& hint : assist::kSwitchableHints) {
        const QString text = mode != 0 ? QString::fromUtf8(hint.text) : QString();
        const auto index = static_cast<std::size_t>(hint.index);
        switch (hint.target) {
            case assist::HintTarget::AttribChk:
                m_attribChk.at(index)->setToolTip(text);
                break;
            case assist::HintTarget::Liste:
                m_liste->setToolTip(text);
                break;
            case assist::HintTarget::Btn:
                m_btn.at(index)->setToolTip(text);
                break;
            case assist::HintTarget::Bar:
                m_bar->setToolTip(text);
                break;
            case assist::HintTarget::StatusPanel:
                m_status->setPanelToolTip(
                    hint.index == 1 ? platform::StatusBar::kStatistics : platform::StatusBar::kHints,
                    platform::toUtf8(text));
                break;
            case assist::HintTarget::DateTime:
                m_dateTime.at(index)->setToolTip(text);
                break;
            case assist::HintTarget::TouchChk:
                m_touchChk->setToolTip(text);
                break;
        }
    }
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
