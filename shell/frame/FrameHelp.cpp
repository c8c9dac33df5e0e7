// Help, hints and about boxes: the Help menu's commands, F1 in menus and dialogs, the hint
// line for the highlighted menu item and the toolbar button under the mouse, About, About
// authors and the guided tour.

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>

#include "platform/StringTable.h"
#include "shell/dialogs/AuthorsDlg.h"
#include "shell/common/HelpTables.h"
#include "shell/frame/HintWnd.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/common/MenuSet.h"
#include "shell/app/SplashDlg.h"
#include "storage/MessageBoxes.h"
#include "ui/HelpWindow.h"
#include "ui/MainToolBar.h"
#include "ui/SkinDialog.h"

namespace {

constexpr char kHelpRoot[] = ":/help/sonrest";
constexpr unsigned kNoTourId = 5364;
constexpr int kKeyboardTopic = 20051;
// Help states of g_helpContextKind.
constexpr int kStateNone = 0;
constexpr int kStateDialog = 1;
constexpr int kStateMenu = 2;
constexpr int kStateToolbar = 4;
// The About logo waits for a key or a click; this bounds the wait [seconds].
constexpr int kAboutWaitLimit = 24 * 3600;

// F1 while a menu is open or a dialog is the active window: the frame's OnHelp. Anywhere
// else F1 goes on to the frame's accelerator (the help index).
class CHelpKeyFilter : public QObject {
 public:
  explicit CHelpKeyFilter(CMainMDIFrame& frame) : QObject(&frame), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
      return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return QObject::eventFilter(watched, event);
    const bool inMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    const bool inDialog = QApplication::activeModalWidget() != nullptr ||
                          qobject_cast<QDialog*>(QApplication::activeWindow()) != nullptr;
    if (!inMenu && !inDialog) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) frame_.OnHelp();
    event->accept();
    return true;
  }

 private:
  CMainMDIFrame& frame_;
};

QString ProgramFolder() {
  const QString folder = QCoreApplication::applicationDirPath();
  return folder.isEmpty() ? QStringLiteral(".") : folder;
}

}  // namespace

// Outside any namespace, as the resource system wants.
static void InitHelpPages() {
  Q_INIT_RESOURCE(sonrest_help);
}

void CMainMDIFrame::InstallHelpHooks() {
  InitHelpPages();
  qApp->installEventFilter(new CHelpKeyFilter(*this));
  connect(menus_, &CMenuSet::menuItemHighlighted, this,
          [this](unsigned id, bool disabled) { OnMenuSelect(id, disabled ? kMenuDisabled : 0, {}); });
  connect(menus_, &CMenuSet::menuPopupHighlighted, this,
          [this](QMenu* popup) { OnMenuSelect(0, kMenuPopup, CMenuSet::OwnCommands(popup)); });
  connect(menus_, &CMenuSet::menusClosed, this, [this] { OnMenuSelect(0, kMenuClosed, {}); });
  if (toolBar_) {
    connect(toolBar_, &CMainToolBar::hoverEntered, this, &CMainMDIFrame::OnToolbarHover);
    connect(toolBar_, &CMainToolBar::hoverLeft, this, &CMainMDIFrame::OnToolbarLeave);
  }
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    OnActivateApp(state == Qt::ApplicationActive);
  });
}

bool CMainMDIFrame::ShowHelpTopic(const std::string& topic) {
  return CHelpWindow::ShowTopic(QString::fromLatin1(kHelpRoot), QString::fromStdString(topic), this) != nullptr;
}

void CMainMDIFrame::OnHelpIndex() {
  ShowHelpTopic("index");
}

void CMainMDIFrame::OnHelpKeyboard() {
  ShowHelpTopic(std::to_string(kKeyboardTopic));
}

void CMainMDIFrame::OnHelpKeyword() {
  // The topic of the keyword "Restoring".
  ShowHelpTopic("restoring");
}

void CMainMDIFrame::OnHelpUsing() {
  ShowHelpTopic("using-help");
}

void CMainMDIFrame::OnHelpStart() {
  ShowHelpTopic(CollectSoundWindows().empty() ? "1" : "2");
}

void CMainMDIFrame::OnHelp() {
  int topic = 0;
  if (g_helpContextKind == kStateDialog) topic = g_helpContextId;
  if (g_helpContextKind == kStateMenu) topic = HelpContextOf(g_helpContextId);
  if (topic > 0) ShowHelpTopic(std::to_string(topic));
}

void CMainMDIFrame::OnMenuSelect(unsigned item, unsigned flags, const std::vector<unsigned>& popupCommands) {
  if (flags == kMenuClosed) {
    delete hintWnd_;
    g_helpContextKind = kStateNone;
    return;
  }
  g_helpContextKind = kStateMenu;
  // An item without a command (the list of open windows) has no topic and no hint.
  g_helpContextId = item != 0 ? static_cast<int>(item) : -1;
  unsigned textId = item;
  if (flags & kMenuPopup) {
    // A popup is known by the first of its own commands that the popup table names.
    const PopupHint* popup = FindPopupHint(popupCommands);
    g_helpContextId = popup ? popup->popupNumber : -1;
    textId = popup ? popup->hintTextId : 0;
  }
  if (!hintWnd_) hintWnd_ = new CHintWnd(this);
  const bool silent = (flags & (kMenuDisabled | kMenuSeparator | kMenuSystem)) != 0 || textId == 0;
  hintWnd_->SetText(silent ? std::string() : plat::LoadString(textId));
  lastHintText_ = textId;
}

void CMainMDIFrame::OnToolbarHover(int button) {
  if (!isActiveWindow()) return;
  if (g_helpContextKind == kStateNone) {
    g_helpContextKind = kStateToolbar;
    lastHintButton_ = -1;
    if (!hintWnd_) hintWnd_ = new CHintWnd(this);
  }
  if (g_helpContextKind != kStateToolbar || button == lastHintButton_) return;
  lastHintButton_ = button;
  g_helpContextId = button;
  if (const unsigned text = ToolbarHintTextId(button)) {
    if (!hintWnd_) hintWnd_ = new CHintWnd(this);
    hintWnd_->SetText(plat::LoadString(text));
    setFocus();
  }
}

void CMainMDIFrame::OnToolbarLeave(int button) {
  if (!isActiveWindow() || g_helpContextKind != kStateToolbar || button != lastHintButton_) return;
  delete hintWnd_;
  lastHintButton_ = 0;
  g_helpContextKind = kStateNone;
}

void CMainMDIFrame::OnActivateApp(bool active) {
  if (active) return;
  delete hintWnd_;
  lastHintButton_ = 0;
  g_helpContextKind = kStateNone;
}

void CMainMDIFrame::OnAbout() {
  CSplashDlg logo(this, kAboutWaitLimit);
  PumpMessages();
  logo.SetClosable(true);
  WaitForSplash(logo);
  setFocus();
}

void CMainMDIFrame::OnAboutAuthors() {
  CAuthorsDlg dialog(this);
  dialog.DoModal();
}

void CMainMDIFrame::OnGuidedTour() {
  const QString tour = ProgramFolder() + QStringLiteral("/tour/tour");
  const QFileInfo info(tour);
  if (!info.isFile() || !info.isExecutable() || !QProcess::startDetached(tour, {})) ShowErrorId(kNoTourId);
}

CHintWnd* CMainMDIFrame::HintWindow() const {
  return hintWnd_;
}
