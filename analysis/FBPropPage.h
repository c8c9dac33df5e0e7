#pragma once
// CFBPropPage: the base of the pages of a filter item's property sheet (CFBPropertyDlg). A
// page is a skinned dialog built from its template and shown as one tab of the sheet; the
// template's caption is the tab's title. The page keeps its values in plain fields that the
// caller fills before the sheet opens and reads after OK; DoDataExchange moves them between
// the fields and the controls (save: reads and checks every control first and assigns the
// fields only when all pass, so a refusal leaves them as they were).
//
// Also here: the plain page (template 11063, "This item has no editable properties.") and
// the file page (template 102, "Keep this file"). User-interface thread only.

#include <string>

#include "ui/SkinDialog.h"

class CFBPropertyDlg;

// The pages' horizontal scroll bars (a custom control class): line step 1, page step 5; the
// page sets the range. Registered by the templates that place one.
inline constexpr char kPageScrollBarClass[] = "FilterItemScrollBar";
void RegisterPageScrollBar();

class CFBPropPage : public CSkinDialog {
  Q_OBJECT
 public:
  explicit CFBPropPage(unsigned templateId);

  // The tab's title (the template's caption).
  QString Title() const { return windowTitle(); }
  // The sheet the page belongs to (set when the page is added).
  void SetSheet(CFBPropertyDlg* sheet) { sheet_ = sheet; }

  // Fills the controls from the fields; called once, when the sheet opens.
  virtual void OnInitPage();
  virtual bool DoDataExchange(bool save);
  // OK of the sheet: reads the page; false (with the message shown) keeps the sheet open.
  virtual bool OnSheetOK();

  // Enter and Esc inside the page act on the sheet.
  void OnOK() override;
  void OnCancel() override;

  // Reads an integer field checked to lo..hi; out of range or unreadable: the range
  // message, the focus on the field, false.
  bool ReadIntInRange(unsigned id, int lo, int hi, int& out);
  bool IsChecked(unsigned id) const;
  void SetChecked(unsigned id, bool on);
  int ComboIndex(unsigned id) const;
  void SetComboIndex(unsigned id, int index);
  void FillCombo(unsigned id, std::initializer_list<const char*> items);

 protected:
  CFBPropertyDlg* sheet_ = nullptr;
};

// The page of the items without editable properties.
class CFBPropPagePlain : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 11063;
  CFBPropPagePlain() : CFBPropPage(kTemplateId) {}
};

// The file page: "Keep this file", enabled only with the enable flag.
class CFBPropPageFile1 : public CFBPropPage {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 102;
  static constexpr unsigned kKeepId = 1220;
  CFBPropPageFile1() : CFBPropPage(kTemplateId) {}
  void OnInitPage() override;
  bool DoDataExchange(bool save) override;

  int keep = 0;
  int enable = 0;
};
