#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

#include "changes/date_time_fields.h"
#include "main_window/form1_texts.h"
#include "platform/file_system.h"
#include "platform/state_files.h"
#include "worklist/worklist.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace tolvane::platform {
class ClickablePicture;
class LineEditFields;
class QtProgressBar;
class QtStatusBar;
class QtUserInterface;
class WorkListModel;
class WorkListView;
}  // namespace tolvane::platform

namespace tolvane::assist {
class InfoFormHolder;
}  // namespace tolvane::assist

namespace tolvane::main_window {

// The main window: owns every control and the logic objects that work on them,
// runs the start-up sequence and dispatches the controls' events.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // What the window works with; all must outlive it.
    struct Services {
        platform::FileSystem& fileSystem;
        const platform::Clock& clock;
        const platform::RegionalFormat& regionalFormat;
        // Where runs keep their undo journals; none: runs keep none and
        // there is nothing to undo.
        platform::StateFiles* journals = nullptr;
    };

    explicit Form1(Services services, QWidget* parent = nullptr);
    ~Form1() override;

    // The command of button `btn`; a value that names no button does nothing.
    void Btn_Click(Btn btn);

    // Status panel 2: a hint or progress text.
    void UserInfo(const std::string& text);
    void UserInfoLeereListe();

    // Brings rows, boxes, enabled states and statistics in line with the list and the disk.
    void ChkSituation();

    // Takes `paths` as one drop (nullopt: data without file names), the way
    // the command line, a later start, the file dialogs and a paste hand them
    // in. While an intake or an apply run goes on, the lists wait and are
    // taken in the order they came once it has ended. False, and nothing
    // taken, when kMaxWaitingLists are waiting already.
    bool takePaths(std::optional<std::vector<platform::Path>> paths);
    static constexpr std::size_t kMaxWaitingLists = 64;

    // Shows the window in front of the others, also when it was minimised.
    void bringToFront();

    platform::ListRows& rows();
    const changes::DateTimeValue& NewDateTime() const { return m_dateTimeLogic->NewDateTime(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button(Btn btn) const { return m_btn.at(texts::commandSlot(btn)); }
    QCheckBox* attribChk(platform::Attribute attribute) const {
        return m_attribChk.at(platform::indexOf(attribute));
    }
    QLineEdit* dateTime(platform::DateTimeIndex field) const {
        return m_dateTime.at(platform::indexOf(field));
    }
    void focusListe();

    void createControls();
    void connectEvents();
    void setTabOrder();
    void load();
    void applySummary(const worklist::Summary& summary);
    void createListMenu();
    void updateListMenu();
    bool busy() const;
    void takeWaitingPaths();
    // Ctrl+Z and the list menu: offers to undo the last run that left a journal.
    void UndoLastRun();
    void addFiles();
    void addFolder();
    void Liste_Paste(const std::optional<std::vector<platform::Path>>& paths);

    // Handlers of the control events.
    void Liste_Click();
    void Liste_ColumnClick(int position);
    void Liste_OLEDragDrop(const std::optional<std::vector<platform::Path>>& paths);
    void TouchChk_Click();
    void ToolTipCheck_Click();
    void Image1_Click();
    void DateTime_GotFocus(platform::DateTimeIndex field);
    void DateTime_LostFocus(platform::DateTimeIndex field);

    // Commands built with the work list, the apply run and the assistance.
    void ListeSelect(worklist::SelectionMode mode);
    void ClearAllSelectedItems();
    void SetNewAttributes();
    // Writes every switchable hint (`on`) or clears them all.
    void LoadToolTips(bool on);
    void ShowInfoForm();
    void ShowOnlineHelp();
    void VisitMakerSite();

    Services m_services;
    qreal m_dpi = 96.0;

    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    platform::WorkListView* m_liste = nullptr;
    platform::WorkListModel* m_model = nullptr;
    std::array<QPushButton*, texts::kCommands.size()> m_btn{};        // by texts::commandSlot()
    std::array<QCheckBox*, platform::kAttributeCount> m_attribChk{};  // by platform::Attribute
    QCheckBox* m_touchChk = nullptr;
    QCheckBox* m_toolTipCheck = nullptr;
    std::array<QLineEdit*, platform::kDateTimeFieldCount> m_dateTime{};  // by DateTimeIndex
    std::array<QFrame*, 2> m_frame3{};
    std::array<QLabel*, 2> m_label1{};
    QProgressBar* m_bar = nullptr;
    platform::QtStatusBar* m_status = nullptr;
    platform::ClickablePicture* m_image1 = nullptr;

    std::unique_ptr<platform::QtProgressBar> m_progress;
    std::unique_ptr<platform::QtUserInterface> m_ui;
    std::unique_ptr<platform::LineEditFields> m_dateTimeFields;
    std::unique_ptr<worklist::WorkList> m_workList;
    std::unique_ptr<changes::DateTimeFieldsLogic> m_dateTimeLogic;
    std::unique_ptr<assist::InfoFormHolder> m_infoForm;  // the About dialog, from the first "&Info" on
    bool m_checkingDateTime = false;                     // a date or time field's check is running

    QMenu* m_listMenu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QAction* m_addFiles = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_addFolder = nullptr;
    std::array<QAction*, 5> m_listCommands{};  // as the list's buttons stand, left to right
    std::deque<std::optional<std::vector<platform::Path>>> m_waitingPaths;
    bool m_closing = false;
};

}  // namespace tolvane::main_window
