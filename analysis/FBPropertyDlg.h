#pragma once
// CFBPropertyDlg: the property sheet of a filter item ("Properties"): one or two pages
// (CFBPropPage) as tabs, OK and Cancel (no Apply, no Help, neither button the default).
// OK asks every page to read and check its controls; a page that refuses is shown and the
// sheet stays open. Cancel leaves the pages' fields as the caller filled them.
// The sheet does not own the pages' values: the caller fills a page's fields before DoModal
// and reads them back after IDOK. Modal, made on the stack. User-interface thread only.

#include <QDialog>
#include <vector>

class CFBPropPage;
class QTabWidget;

class CFBPropertyDlg : public QDialog {
  Q_OBJECT
 public:
  CFBPropertyDlg(const QString& caption, QWidget* parent, int firstPage = 0);
  ~CFBPropertyDlg() override;

  // The page becomes the next tab; the sheet takes it as a child widget.
  void AddPage(CFBPropPage* page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  CFBPropPage* Page(int i) const { return pages_[static_cast<std::size_t>(i)]; }
  QTabWidget* Tabs() const { return tabs_; }

  // Initialises the pages (each fills its controls) and the tab sizes; runs the sheet.
  int DoModal();
  // Initialisation without the modal loop (DoModal does it first; galleries and tests).
  void InitSheet();
  // OK: every page reads its values; the first refusal shows that page and keeps the
  // sheet open. Answers whether the sheet ended.
  bool OnOK();
  void OnCancel();

 public slots:
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 private:
  QTabWidget* tabs_;
  std::vector<CFBPropPage*> pages_;
  int firstPage_;
  bool initialised_ = false;
};
