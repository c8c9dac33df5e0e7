#pragma once
// CSkinDialog: the base of the programs' dialogs. Builds its controls from a dialog
// template (by number), paints its skinned buttons from their captions, places itself
// centred over its parent (kept on the screen) or at a given point, lets the user drag a
// modeless dialog by its body, ends with IDYES and IDNO from buttons 6 and 7, puts numbers
// into edit fields and reads them back, and keeps the program's help context while it is
// active. Modal dialogs are made on the stack and run with DoModal; modeless ones are
// made with the default constructor and CreateModeless and deleted by their owner.
// User-interface thread only.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "ui/ButtonBitmapMap.h"
#include "ui/DialogTemplate.h"
#include "ui/SkinPainter.h"

class QRubberBand;

// The program's current help context (the topic F1 opens): kind 0 none, 1 a dialog's
// context, 2 a menu item, 4 a toolbar hint; the id is 20000..20169.
extern int g_helpContextKind;
extern int g_helpContextId;

// Dialog results and the command ids the base handles: the platform's box answers.
using plat::IDCANCEL;
using plat::IDNO;
using plat::IDOK;
using plat::IDYES;

// Where a window of the given size lands when centred over the parent's frame: the middle
// of the parent, moved onto the screen when it would leave it on the right or bottom, and
// to the screen's left or top edge when it would start before it.
QPoint CenteredPosition(const QRect& parentFrame, const QSize& size, const QRect& screen);
// Moves the window centred over its parent window (the desktop when it has none).
void CenterWindowOnParent(QWidget* window);

class CSkinDialog : public QDialog {
  Q_OBJECT
 public:
  // Modal: builds template templateId over parent; centre or, when position is given, place
  // it there (screen coordinates) when it is run. reserved is kept and not used.
  CSkinDialog(unsigned templateId, QWidget* parent, bool centre, int reserved = 0,
              const QPoint* position = nullptr);
  // Modeless: no window content until CreateModeless.
  CSkinDialog();
  ~CSkinDialog() override;

  // Builds the template as a modeless dialog over parent and places it. Shows it only when
  // the template says so. Answers false for an unknown template.
  bool CreateModeless(unsigned templateId, QWidget* parent, bool centre, bool draggable,
                      const QPoint* position = nullptr);
  // Initialises and runs the modal dialog; answers the result it ended with.
  int DoModal();

  // Placement: centred or at the initial position. Derived dialogs call it first.
  virtual bool OnInitDialog();
  // Paints one owner-drawn control from its caption.
  virtual void DrawButton(unsigned id, SkinButtonItem& item);
  virtual void OnYes();
  virtual void OnNo();
  virtual void OnOK();
  virtual void OnCancel();
  // A button was clicked (or Enter, Esc reached the dialog as IDOK, IDCANCEL): 1 OnOK,
  // 2 OnCancel, 6 OnYes, 7 OnNo; derived dialogs add their own ids.
  virtual void OnCommand(unsigned id);
  void EndDialog(int result) { done(result); }

  // Adds the button to the buttons drawn with their alternate picture, or removes it.
  // Answers 1 when the list changed. The caller repaints the button.
  int SetButtonAlternate(unsigned id, bool on);
  bool IsButtonAlternate(unsigned id) const;
  void SetShowFocus(bool show) { showFocus_ = show; }
  void SetHelpContext(unsigned helpId);
  unsigned HelpId() const { return helpId_; }
  void SetDraggable(bool draggable) { draggable_ = draggable; }
  // A child dialog: the drag outline stays in the parent's client area.
  void SetConfined(bool confined) { confine_ = confined; }
  bool IsDragging() const { return dragging_; }

  QWidget* GetDlgItem(unsigned id) const { return FindControl(this, static_cast<int>(id)); }
  // Texts of controls in the programs' 8-bit encoding.
  std::string GetItemText(unsigned id) const;
  void SetItemText(unsigned id, const std::string& text);
  void SetItemInt(unsigned id, int value);
  long GetItemInt(unsigned id, bool* invalid = nullptr) const;
  void SetItemFloat(unsigned id, float value);
  float GetItemFloat(unsigned id) const;

  CButtonBitmapMap& Bitmaps() { return bitmaps_; }
  CButtonBitmapMap& AltBitmaps() { return altBitmaps_; }

 signals:
  // Every command the dialog receives from its controls, before it is handled.
  void commandIssued(unsigned id);

 public slots:
  // Esc and the window's close box: the IDCANCEL command.
  void reject() override;

 protected:
  // Builds the controls of a template into this dialog (size, caption, controls).
  void BuildTemplate(const DialogTemplate& dialogTemplate);
  // Help context on activation: kind 1 and this dialog's id while active, kind 0 when not.
  void OnActivate(bool active);

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Command(unsigned id);
  void EndDrag(bool move);
  bool built_ = false;
  CButtonBitmapMap bitmaps_;
  CButtonAltBitmapMap altBitmaps_;
  std::vector<std::uint16_t> alternates_;
  std::vector<std::uint16_t> pictureOnly_;
  bool centre_ = false;
  bool draggable_ = false;
  bool confine_ = false;
  bool dragging_ = false;
  QPoint dragPoint_;  // last mouse position of a drag [screen pixels]
  QRect dragRect_;    // the outline [screen pixels, or the parent's client pixels when confined]
  QPointer<QRubberBand> outline_;
  unsigned helpId_ = 0;
  std::optional<QPoint> position_;  // [screen pixels]
  bool showFocus_ = true;
};
