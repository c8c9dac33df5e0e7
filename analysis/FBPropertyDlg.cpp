/*
 * Hosts the pages as tabs of a modal dialog with OK and Cancel. Pages are added before DoModal,
 * which runs InitSheet once to initialise every page in the order added and to pick the first tab.
 * OK asks each page in turn to accept and closes the dialog only when all of them do.
 */
#include "analysis/FBPropertyDlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/FBPropPage.h"

CFBPropertyDlg::CFBPropertyDlg(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent), tabs_(new QTabWidget(this)), firstPage_(firstPage) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  // OK and Cancel only; neither is the default button, so Enter in a field does not close.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  for (QAbstractButton* b : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(b)) {
      push->setAutoDefault(false);
      push->setDefault(false);
    }
  }
  // The buttons carry the same ids, 1 and 2, that OnOK and OnCancel pass to done.
  buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", 1);
  buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", 2);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  layout->addWidget(buttons);
}

CFBPropertyDlg::~CFBPropertyDlg() = default;

void CFBPropertyDlg::AddPage(CFBPropPage* page) {
  page->SetSheet(this);
  pages_.push_back(page);
  tabs_->addTab(page, page->Title());
}

void CFBPropertyDlg::InitSheet() {
  // Guarded so that a second DoModal does not re-run OnInitPage, which would reload the pages from
  // their fields.
  if (initialised_) return;
  initialised_ = true;
  for (CFBPropPage* page : pages_) page->OnInitPage();
  // A firstPage_ outside the page range leaves the tab control on its own current tab.
  if (firstPage_ >= 0 && firstPage_ < PageCount()) tabs_->setCurrentIndex(firstPage_);
  adjustSize();
}

int CFBPropertyDlg::DoModal() {
  InitSheet();
  return exec();
}

bool CFBPropertyDlg::OnOK() {
  for (int i = 0; i < PageCount(); ++i) {
    // Pages are asked in tab order. The first refusal shows its tab and keeps the dialog open,
    // while the pages before it have already applied their OnSheetOK.
    if (!Page(i)->OnSheetOK()) {
      tabs_->setCurrentIndex(i);
      return false;
    }
  }
  done(1);  // IDOK
  return true;
}

void CFBPropertyDlg::OnCancel() {
  done(2);  // IDCANCEL
}
