#include "burnlet/MainFrame.h"

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "burnlet/BurnletAboutDlg.h"
#include "burnlet/BurnletHelpWnd.h"
#include "burnlet/BurnletView.h"
#include "burnlet/BurnletViewDraw.h"
#include "burnlet/ReadTrackDlg.h"
#include "burnlet/TerminationSignals.h"
#include "burnlet/WriteCdCommand.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "ui/Cp1252.h"
#include "ui/FileDialog.h"
#include "ui/ProgressDlg.h"
#include "ui/Resources.h"

namespace {

struct MenuEntry {
  unsigned id;  // 0: a separator
  const char* text;
  const char* key;
};

// Menu 2: "&List", "&View", "&Help".
const std::vector<std::pair<const char*, std::vector<MenuEntry>>>& MenuTable() {
  static const std::vector<std::pair<const char*, std::vector<MenuEntry>>> table = {
      {"&List",
       {{ID_FILE_NEW, "&New", "Ctrl+N"},
        {ID_FILE_OPEN, "&Open...", "Ctrl+O"},
        {ID_FILE_SAVE, "&Save", "Ctrl+S"},
        {ID_FILE_SAVE_AS, "Save &As...", nullptr},
        {0, nullptr, nullptr},
        {ID_WRITE_CD, "&Write to CD", nullptr},
        {ID_READ_TRACK, "&Read track", nullptr},
        {0, nullptr, nullptr},
        {ID_FILE_MRU_FILE1, "Recent File", nullptr},
        {0, nullptr, nullptr},
        {ID_APP_EXIT, "E&xit", nullptr}}},
      {"&View", {{ID_VIEW_TOOLBAR, "&Toolbar", nullptr}, {ID_VIEW_STATUS_BAR, "&Status Bar", nullptr}}},
      {"&Help",
       {{ID_HELP_CONTENTS, "&Contents", "F1"}, {0, nullptr, nullptr}, {ID_APP_ABOUT, "&About Burnlet...", nullptr}}},
  };
  return table;
}

// The first line of a command's prompt string: what the status bar shows.
QString Prompt(unsigned id) {
  const std::string& text = plat::LoadString(id);
  return FromCp1252(text.substr(0, text.find('\n')));
}

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  fields.resize(7);
  return fields;
}

bool FileExistsOnDisk(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

DocumentStrings LoadDocumentStrings() {
  const std::vector<std::string> f = SplitFields(plat::LoadString(IDS_DOCUMENT_STRING));
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
}

CMainFrame::CMainFrame(std::string settingsFolder)
    : settingsFolder_(std::move(settingsFolder)), recent_(settingsFolder_ + "/burnlet.rcf") {
  strings_ = LoadDocumentStrings();
  recent_.Load();
}

CMainFrame::~CMainFrame() {
  delete help_;
}

bool CMainFrame::Create() {
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  if (!toolBar_ || !statusBar()) return false;
  view_ = new CBurnletView(doc_, this);
  // Below the size of the form's controls the view scrolls instead of cutting them off.
  auto* scroller = new QScrollArea(this);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setWidget(view_);
  view_->setMinimumSize(view_->FormSize());
  setCentralWidget(scroller);
  doc_.onUpdate = [this](int hint) {
    if (view_) view_->OnUpdate(hint);
    UpdateTitle();
  };
  view_->onPlaylistShown = [this] { UpdateCommandStates(); };
  setWindowIcon(QIcon(LoadPlainBitmap(QStringLiteral("BURNLET_ICON"))));
  // The frame covers the screen's available area (the task bars left out). It opens
  // maximised, so that the window manager fits the outer frame, title bar and borders
  // included, to that area: the title shows and the window can be moved once restored.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
  view_->OnInitialUpdate();
  UpdateCommandStates();
  return true;
}

QAction* CMainFrame::Action(unsigned id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenus() {
  for (const auto& [title, entries] : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
    if (!listMenu_) listMenu_ = menu;
    for (const MenuEntry& e : entries) {
      if (e.id == 0) {
        QAction* separator = menu->addSeparator();
        if (!recentPlace_ && Action(ID_FILE_MRU_FILE1)) recentPlace_ = separator;
        continue;
      }
      QString text = QString::fromUtf8(e.text);
      auto* action = new QAction(text, this);
      if (e.key) action->setShortcut(QKeySequence(QString::fromLatin1(e.key)));
      action->setStatusTip(Prompt(e.id));
      const unsigned id = e.id;
      connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
      menu->addAction(action);
      actions_[id] = action;
    }
  }
  // The further recent files follow the first one.
  for (unsigned i = 1; i < CRecentFileList::kSize; ++i) {
    auto* action = new QAction(this);
    const unsigned id = ID_FILE_MRU_FILE1 + i;
    action->setStatusTip(Prompt(id));
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    listMenu_->insertAction(recentPlace_, action);
    actions_[id] = action;
  }
  for (unsigned id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
    actions_[id]->setCheckable(true);
    actions_[id]->setChecked(true);
  }
  // Play modes: no menu, key or button carries it; the command exists by its id alone.
  UpdateRecentMenu();
}

void CMainFrame::BuildToolBar() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("toolbar"));
  toolBar_->setProperty("controlId", static_cast<int>(ID_VIEW_TOOLBAR));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(16, 15));
  addToolBar(Qt::TopToolBarArea, toolBar_);
  const QPixmap strip = LoadPlainBitmap(kToolbarBitmap);
  const unsigned buttons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_WRITE_CD, 1, ID_HELP_CONTENTS};
  int image = 0;
  for (unsigned id : buttons) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    if (id == 1) {
      // The run of separators that pushes Help away from the others.
      auto* spacer = new QWidget(toolBar_);
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      toolBar_->addWidget(spacer);
      continue;
    }
    QAction* action = Action(id);
    action->setIcon(QIcon(strip.copy(16 * image++, 0, 16, 15)));
    action->setToolTip(QString());  // the toolbar has no tooltips; the status bar shows the prompt
    toolBar_->addAction(action);
  }
}

void CMainFrame::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    // The lock keys' states are not something the window system tells every program, so
    // the indicators stay dim.
    auto* label = new QLabel(QString::fromLatin1(indicator), bar);
    label->setEnabled(false);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addPermanentWidget(label);
  }
  bar->showMessage(QStringLiteral("Ready"));
}

void CMainFrame::UpdateCommandStates() {
  for (auto& [id, action] : actions_) action->setEnabled(IsCommandEnabled(id));
}

bool CMainFrame::IsCommandEnabled(unsigned id) const {
  if (id > ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + CRecentFileList::kSize)
    return id - ID_FILE_MRU_FILE1 < recent_.Paths().size();
  if (id == ID_FILE_MRU_FILE1) return !recent_.Paths().empty();
  if (id == ID_WRITE_CD) return doc_.GetCount() > 0;  // nothing to write
  return true;
}

void CMainFrame::UpdateRecentMenu() {
  const auto& paths = recent_.Paths();
  for (unsigned i = 0; i < CRecentFileList::kSize; ++i) {
    QAction* action = Action(ID_FILE_MRU_FILE1 + i);
    if (!action) continue;
    if (i < paths.size()) {
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(paths[i])));
      action->setVisible(true);
    } else {
      action->setText(QStringLiteral("Recent File"));
      action->setVisible(i == 0);
    }
    action->setEnabled(IsCommandEnabled(ID_FILE_MRU_FILE1 + i));
  }
}

void CMainFrame::UpdateTitle() {
  // The document's title is its file name (UTF-8), the rest a text of the program.
  setWindowTitle(FromPath(doc_.GetTitle()) + FromCp1252(" - " + strings_.windowTitle));
}

void CMainFrame::OnCommand(unsigned id) {
  if (!IsCommandEnabled(id) || cdCommandRunning_) return;
  if (terminating_ && id != ID_APP_EXIT) return;  // the program is ending: nothing new starts
  if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + CRecentFileList::kSize) {
    OnOpenRecentFile(static_cast<int>(id - ID_FILE_MRU_FILE1));
    return;
  }
  switch (id) {
    case ID_FILE_NEW: OnFileNew(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_SAVE: OnFileSave(); break;
    case ID_FILE_SAVE_AS: OnFileSaveAs(); break;
    case ID_APP_EXIT: close(); break;
    case ID_VIEW_TOOLBAR:
      toolBar_->setHidden(!toolBar_->isHidden());
      Action(id)->setChecked(!toolBar_->isHidden());
      break;
    case ID_VIEW_STATUS_BAR:
      statusBar()->setHidden(!statusBar()->isHidden());
      Action(id)->setChecked(!statusBar()->isHidden());
      break;
    case ID_HELP_CONTENTS: OnHelpContents(); break;
    case ID_APP_ABOUT: OnAppAbout(); break;
    case ID_PLAY_MODES: OnPlayModes(); break;
    case ID_READ_TRACK: OnReadTrack(); break;
    case ID_WRITE_CD: OnWriteCd(); break;
    default: break;
  }
}

void CMainFrame::OnFileNew() {
  doc_.OnNewDocument();
}

bool CMainFrame::ChooseFile(bool save, std::string* path) {
  if (chooseFile) return chooseFile(save, path);
  const std::vector<FileFilter> filters = {{strings_.filterName, "*" + strings_.filterExtension}, kAllFilesFilter};
  const std::string extension = strings_.filterExtension.empty() ? std::string() : strings_.filterExtension.substr(1);
  if (!save) return ShowOpenFileDialog(path, this, "Open", nullptr, extension, std::string(), filters, 1, 0);
  if (!ShowSaveFileDialog(nullptr, this, "Save As", *path, extension, std::string(), filters, 1)) return false;
  if (!FileExistsOnDisk(*path)) return true;
  return AskYesNo(plat::FormatText(plat::LoadString(IDS_REPLACE_FILE).c_str(), PathForText(*path).c_str())) ==
         plat::IDYES;
}

bool CMainFrame::OpenDocument(const std::string& path) {
  if (!doc_.OnOpenDocument(path)) return false;
  recent_.Add(path);
  recent_.Save();
  UpdateRecentMenu();
  UpdateTitle();
  return true;
}

bool CMainFrame::SaveDocument(const std::string& path) {
  if (!doc_.OnSaveDocument(path)) return false;
  recent_.Add(path);
  recent_.Save();
  UpdateRecentMenu();
  UpdateTitle();
  return true;
}

void CMainFrame::OnFileOpen() {
  std::string path;
  if (ChooseFile(false, &path)) OpenDocument(path);
}

bool CMainFrame::OnFileSave() {
  if (doc_.GetPathName().empty()) return OnFileSaveAs();
  return SaveDocument(doc_.GetPathName());
}

bool CMainFrame::OnFileSaveAs() {
  std::string path = doc_.GetPathName().empty() ? doc_.GetTitle() + strings_.filterExtension : doc_.GetPathName();
  if (!ChooseFile(true, &path)) return false;
  return SaveDocument(path);
}

void CMainFrame::OnOpenRecentFile(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= recent_.Paths().size()) return;
  const std::string path = recent_.Paths()[static_cast<std::size_t>(index)];
  if (!OpenDocument(path) && !FileExistsOnDisk(path)) {
    // A playlist that has gone leaves the list.
    recent_.Remove(path);
    recent_.Save();
    UpdateRecentMenu();
  }
}

void CMainFrame::OnHelpContents() {
  if (!help_) {
    help_ = new CBurnletHelpWnd(nullptr);
    // It opens over the frame's work area, right of its middle, never over the menu bar
    // or the toolbar.
    const QWidget* area = centralWidget();
    const QPoint topLeft = area->mapToGlobal(QPoint(0, 0));
    const int x = std::max(topLeft.x(), topLeft.x() + area->width() - help_->width() - 24);
    help_->move(x, topLeft.y() + 24);
  }
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void CMainFrame::OnAppAbout() {
  CBurnletAboutDlg about(this);
  about.DoModal();
}

void CMainFrame::OnPlayModes() {
  CSkinDialog legend(CBurnletAboutDlg::kPlayModesTemplateId, this, true);
  legend.DoModal();
}

void CMainFrame::RunCdCommand(const std::function<void()>& command) {
  if (cdCommandRunning_) return;
  // The player stops as its Stop button stops it: its notifications would otherwise go on
  // inside the command's waits and progress windows and open its messages there.
  if (view_) view_->StopPlayer();
  cdCommandRunning_ = true;
  {
    // The library's waits keep the windows painted without letting the user's input in.
    CWaitPumpScope pump(PumpWithProgressGate);
    command();
  }
  cdCommandRunning_ = false;
  // A termination signal during the command: it has ended and cleaned up; now the program.
  if (terminating_) EndAfterSignal();
}

void CMainFrame::WatchTerminationSignals() {
  signals_ = std::make_unique<CTerminationSignals>([this](int) { OnTerminationSignal(); });
}

void CMainFrame::OnTerminationSignal() {
  if (terminating_) return;
  terminating_ = true;
  // The dialogs and progress windows that come up while the program winds down (a command's
  // next step, a message box after an abort) are answered as they come.
  windDown_ = new QTimer(this);
  windDown_->setInterval(20);
  connect(windDown_, &QTimer::timeout, this, [this] { WindDownStep(); });
  windDown_->start();
  WindDownStep();
}

void CMainFrame::WindDownStep() {
  bool progressShown = false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* progress = qobject_cast<CProgressDlg*>(w); progress && progress->isVisible()) {
      progress->SetAbort(1);
      progressShown = true;
    }
  }
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    return;
  }
  if (QWidget* modal = QApplication::activeModalWidget()) {
    // Cancel, Esc or the close box: the dialog's own way out (a message box answers Cancel,
    // else No, else OK). A window that stays (a close request that a pump's gate dropped)
    // is hidden, which ends its loop all the same.
    QPointer<QWidget> shown(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    if (shown && shown->isVisible()) shown->hide();
    return;
  }
  // A CD command ends the program itself once it has cleaned up; a progress window still
  // shown has a loop of its own that has yet to return.
  if (cdCommandRunning_ || progressShown) return;
  EndAfterSignal();
}

void CMainFrame::EndAfterSignal() {
  if (windDown_) windDown_->stop();
  OnCommand(ID_APP_EXIT);
  if (quitApplication)
    quitApplication();
  else
    QCoreApplication::quit();
}

void CMainFrame::OnReadTrack() {
  RunCdCommand([this] { RunReadTrackCommand(this); });
}

void CMainFrame::OnWriteCd() {
  RunCdCommand([this] { RunWriteCdCommand(this, doc_); });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A CD command uses the devices and the playlist until it returns.
  if (cdCommandRunning_) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
