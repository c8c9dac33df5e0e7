/*
 * Runs the single modeless markers dialog in one of two kinds, chosen at construction: numbered
 * markers picked by a number with a spin, or eight click markers A to H picked from a combo box,
 * each click with its own amplitude. The dialog reads and changes markers only through the wave
 * window's marker calls. ShowSelection is the common refresh: it shows the selected marker's
 * position, or the window's cursor while that marker is unset, and sets goTo_ for Go to and Play.
 * FillList rebuilds the controls whenever the window changes or all markers are removed.
 * Remembered values live in the program-wide Memory(), where the click amplitude is kept in 16-bit
 * units and shown divided by 256 for 8-bit files.
 */
#include "shell/wavewnd/MarkerDlg.h"

#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "platform/UserServices.h"
#include "shell/common/LabelBuddies.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/MessageBoxes.h"
#include "ui/DialogTemplate.h"
#include "ui/SpinControl.h"

namespace {

constexpr unsigned kRemoveAllQuestionId = 5093;  // "Are you sure you want to remove all markers?"
constexpr unsigned kPlayLocal = 1005;
// Slots A to H of the click kind.
constexpr int kLetters = 8;

// Both kinds share this block of buttons; y places it under each template's own fields.
void AddButtons(DialogTemplate& t, int y) {
  const auto button = [&t](unsigned id, const char* text, QRect rect, unsigned flags = 0) {
    t.controls.push_back({ControlKind::SkinButton, static_cast<int>(id), text, rect, flags});
  };
  button(CMarkerDlg::kSet, "#@&Set", QRect(12, y, 84, 28), kCtlDefault);
  button(CMarkerDlg::kRemove, "#@&Remove", QRect(104, y, 84, 28));
  button(CMarkerDlg::kGoTo, "#@&Go to", QRect(196, y, 84, 28));
  button(CMarkerDlg::kRemoveAll, "#@R&emove all", QRect(12, y + 36, 130, 28));
  button(1, "#@&Close", QRect(196, y + 36, 84, 28));
}

DialogTemplate NumberedTemplate() {
  DialogTemplate t{CMarkerDlg::kNumberedTemplate, "Markers", QSize(292, 160), {}, true};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Marker number:", QRect(12, 16, 108, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CMarkerDlg::kNumberEdit), "", QRect(124, 14, 64, 24), 0});
  t.controls.push_back({ControlKind::Custom, static_cast<int>(CMarkerDlg::kNumberSpin), "1,999,1",
                        QRect(190, 14, 16, 24), 0, kSpinClassName});
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Position:", QRect(12, 52, 108, 20), 0});
  t.controls.push_back({ControlKind::Label, static_cast<int>(CMarkerDlg::kPositionField), "", QRect(124, 52, 160, 20), 0});
  AddButtons(t, 86);
  return t;
}

DialogTemplate ClickTemplate() {
  DialogTemplate t{CMarkerDlg::kClickTemplate, "Click markers", QSize(292, 196), {}, true};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Marker label:", QRect(12, 16, 108, 20), 0});
  t.controls.push_back({ControlKind::ComboBox, static_cast<int>(CMarkerDlg::kLabelList), "", QRect(124, 12, 72, 26), 0});
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Position:", QRect(12, 52, 108, 20), 0});
  t.controls.push_back({ControlKind::Label, static_cast<int>(CMarkerDlg::kPositionField), "", QRect(124, 52, 160, 20), 0});
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Amplitute:", QRect(12, 88, 108, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CMarkerDlg::kAmplitudeEdit), "", QRect(124, 86, 72, 24), 0});
  t.controls.push_back({ControlKind::Custom, static_cast<int>(CMarkerDlg::kAmplitudeSpin), "0,100,50",
                        QRect(198, 86, 16, 24), 0, kSpinClassName});
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CMarkerDlg::kPlay), "#BMP_PLAY", QRect(226, 84, 28, 28), 0});
  AddButtons(t, 122);
  return t;
}

const DialogTemplateRegistration kNumberedRegistration(NumberedTemplate());
const DialogTemplateRegistration kClickRegistration(ClickTemplate());

// The single dialog; the QPointer reads null once the dialog is destroyed.
QPointer<CMarkerDlg>& TheDialog() {
  static QPointer<CMarkerDlg> dialog;
  return dialog;
}

// The mark of a set slot beside its letter: a small filled diamond.
QIcon SetMark() {
  // Drawn once, on first use, and shared by every set slot.
  static const QIcon icon = [] {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC0, 0x20, 0x20));
    const QPointF points[] = {{6, 1}, {11, 6}, {6, 11}, {1, 6}};
    painter.drawPolygon(points, 4);
    return QIcon(pixmap);
  }();
  return icon;
}

}  // namespace

CMarkerDlg::Remembered& CMarkerDlg::Memory() {
  static Remembered memory;
  return memory;
}

CWaveWnd* CMarkerDlg::Window() const {
  return window_.data();
}

CMarkerDlg* CMarkerDlg::Instance() {
  return TheDialog();
}

CMarkerDlg::CMarkerDlg(bool clickMarkers) : click_(clickMarkers) {
  setAttribute(Qt::WA_DeleteOnClose);
  SetHelpContext(clickMarkers ? kClickHelp : kNumberedHelp);
}

void CMarkerDlg::Open(CWaveWnd& window, bool clickMarkers, QWidget* parent) {
  // An open markers dialog is left as it is, even when another kind or window is asked for.
  if (Instance()) return;
  auto* dialog = new CMarkerDlg(clickMarkers);
  // window_ is set before creation; FillList in OnInitDialog applies it to the controls.
  dialog->window_ = &window;
  TheDialog() = dialog;
  if (!dialog->CreateModeless(clickMarkers ? kClickTemplate : kNumberedTemplate, parent, true, true)) {
    delete dialog;
    return;
  }
  dialog->show();
}

bool CMarkerDlg::Is8Bit() const {
  return window_ && window_->Is8Bit();
}

bool CMarkerDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetLabelBuddies(*this, {{"&Marker number:", kNumberEdit},
                          {"&Marker label:", kLabelList},
                          {"&Position:", kPositionField},
                          {"&Amplitute:", kAmplitudeEdit}});
  if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(kLabelList))) {
    connect(list, &QComboBox::currentIndexChanged, this, [this](int) { ShowSelection(); });
  }
  if (auto* number = qobject_cast<QLineEdit*>(GetDlgItem(kNumberEdit))) {
    connect(number, &QLineEdit::textEdited, this, [this](const QString&) {
      // Each edit refreshes the shown marker; text that is not a number selects marker 1 (see
      // SelectedIndex).
      if (window_) ShowSelection();
    });
  }
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kNumberSpin))) {
    connect(spin, &CSpinControl::vscroll, this, [this, spin](int code) {
      bool invalid = false;
      const long value = GetItemInt(kNumberEdit, &invalid);
      // Text that is not a number steps from 1; otherwise the number is clamped into 1..999 before
      // the spin's step is applied.
      SetItemInt(kNumberEdit, ApplySpinStep(invalid ? 1 : static_cast<int>(std::clamp(value, 1L, 999L)), code, 1, 999));
      spin->Acknowledge(1, 0);
      ShowSelection();
    });
  }
  if (auto* spin = qobject_cast<CSpinControl*>(GetDlgItem(kAmplitudeSpin))) {
    connect(spin, &CSpinControl::vscroll, this, [this, spin](int code) {
      OnAmplitudeSpin(code);
      spin->Acknowledge(1, 0);
    });
  }
  FillList();
  return true;
}

void CMarkerDlg::SetWindow(CWaveWnd* window) {
  window_ = window;
  FillList();
}

void CMarkerDlg::OnWindowCursor(std::int64_t pos) {
  // While the selected marker is set, the field keeps that marker's position. During a Play
  // preview cursor reports are ignored, so goTo_ keeps the previewed place.
  if (!window_ || selectedSet_ || previewing_) return;
  goTo_ = pos;
  SetItemText(kPositionField, window_->FormatPosition(pos));
}

int CMarkerDlg::SelectedIndex() const {
  if (click_) {
    const auto* list = qobject_cast<QComboBox*>(GetDlgItem(kLabelList));
    // No current item (-1) counts as slot A.
    return list ? std::max(list->currentIndex(), 0) : 0;
  }
  bool invalid = false;
  const long number = GetItemInt(kNumberEdit, &invalid);
  // The number is clamped into 1..kMaxMarkers and made zero-based; text that is not a number
  // counts as 1, so index 0.
  return static_cast<int>(std::clamp(invalid ? 1L : number, 1L, static_cast<long>(CWaveWnd::kMaxMarkers))) - 1;
}

void CMarkerDlg::RewriteEntry(int slot) {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(kLabelList));
  if (!list || slot < 0 || slot >= list->count()) return;
  // A slot counts as set when the window reports a position of 0 or more.
  const bool set = window_ && window_->GetMarker(slot, true) >= 0;
  list->setItemIcon(slot, set ? SetMark() : QIcon());
}

void CMarkerDlg::SelectFirstFree() {
  if (click_) {
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(kLabelList));
    if (!list || !window_) return;
    // The first letter without a click marker is selected. When the index changes, the connected
    // signal also runs ShowSelection.
    for (int slot = 0; slot < kLetters; ++slot) {
      if (window_->GetMarker(slot, true) < 0) {
        list->setCurrentIndex(slot);
        return;
      }
    }
    // All eight are set: the selection stays where it is.
    return;
  }
  if (!window_) return;
  // Offers the first empty place among the existing numbered markers, or the number after them.
  // With three markers and the second one empty, the edit shows 2; with none empty, it shows 4,
  // capped at kMaxMarkers.
  int free = window_->GetMarkerCount();
  for (int i = 0; i < window_->GetMarkerCount(); ++i) {
    if (window_->GetMarkerAt(i) < 0) {
      free = i;
      break;
    }
  }
  SetItemInt(kNumberEdit, std::min(free + 1, CWaveWnd::kMaxMarkers));
}

void CMarkerDlg::FillList() {
  const bool enable = window_ != nullptr;
  for (unsigned id : {kNumberEdit, kNumberSpin, kLabelList, kAmplitudeEdit, kAmplitudeSpin, kPlay, kSet, kRemove,
                      kGoTo, kRemoveAll}) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
  }
  if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(kLabelList))) {
    // Signals are blocked during the rebuild so that clear and addItem do not run ShowSelection on
    // a half-built list.
    const QSignalBlocker block(list);
    list->clear();
    if (enable) {
      for (int slot = 0; slot < kLetters; ++slot) list->addItem(QString(QChar('A' + slot)));
      // Icons are set after all eight items exist, because RewriteEntry ignores slots beyond the
      // list's count.
      for (int slot = 0; slot < kLetters; ++slot) RewriteEntry(slot);
      list->setCurrentIndex(0);
    }
  }
  // Without a window every field is emptied and the selection counts as unset.
  if (!enable) {
    SetItemText(kPositionField, "");
    SetItemText(kAmplitudeEdit, "");
    if (!click_) SetItemText(kNumberEdit, "");
    selectedSet_ = false;
    return;
  }
  // ShowSelection runs explicitly because selecting the same slot again fires no change signal.
  SelectFirstFree();
  ShowSelection();
}

void CMarkerDlg::ShowSelection() {
  if (!window_) return;
  const int index = SelectedIndex();
  const std::int64_t pos = window_->GetMarker(index, click_);
  selectedSet_ = pos >= 0;
  QWidget* field = GetDlgItem(kPositionField);
  if (field) {
    QFont font = field->font();
    // A set marker's position shows in bold, an unset marker's cursor position in normal weight.
    font.setBold(selectedSet_);
    field->setFont(font);
  }
  if (selectedSet_) {
    goTo_ = pos;
    SetItemText(kPositionField, window_->FormatPosition(pos));
    if (click_) SetItemInt(kAmplitudeEdit, window_->GetClickAmplitude(index));
    // For numbered markers the Set button reads Set on an existing marker and Add on a free
    // number.
    if (!click_) SetItemText(kSet, "#@&Set");
  } else {
    goTo_ = window_->GetCursor();
    SetItemText(kPositionField, window_->FormatPosition(goTo_));
    // An unset click shows the remembered amplitude in the file's units: 8192 shows as 32 for an
    // 8-bit file.
    if (click_) SetItemInt(kAmplitudeEdit, Is8Bit() ? Memory().clickAmplitude / 256 : Memory().clickAmplitude);
    if (!click_) SetItemText(kSet, "#@&Add");
  }
  // Go to and Remove act only on a set marker.
  for (unsigned id : {kGoTo, kRemove}) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(selectedSet_);
  }
}

void CMarkerDlg::OnCommand(unsigned id) {
  switch (id) {
    case kSet:
      OnSet();
      return;
    case kRemove:
      OnRemove();
      return;
    case kRemoveAll:
      OnRemoveAll();
      return;
    case kGoTo:
      // Go to moves the window's cursor to goTo_: the marker's position, or the cursor's own when
      // the marker is unset.
      if (window_) window_->SetCursorPos(goTo_, true, true, true);
      return;
    case kPlay:
      OnPlay();
      return;
    default:
      CSkinDialog::OnCommand(id);
      return;
  }
}

void CMarkerDlg::OnSet() {
  if (!window_) return;
  const int index = SelectedIndex();
  int amplitude = 0;
  if (click_) {
    // The remembered amplitude, as the field shows it in the file's units.
    SetItemInt(kAmplitudeEdit, Is8Bit() ? Memory().clickAmplitude / 256 : Memory().clickAmplitude);
    // Reading the field back sets the click with the remembered amplitude, not with what was
    // typed.
    amplitude = static_cast<int>(GetItemInt(kAmplitudeEdit));
  }
  // The marker goes at the window's cursor, not at goTo_.
  window_->SetMarker(window_->GetCursor(), amplitude, index, click_);
  if (click_) RewriteEntry(index);
  // The next free slot or number is then selected, so repeated Set presses fill successive
  // markers.
  SelectFirstFree();
  ShowSelection();
}

void CMarkerDlg::OnRemove() {
  if (!window_) return;
  const int index = SelectedIndex();
  window_->RemoveMarker(index, click_);
  if (click_) {
    SetItemText(kAmplitudeEdit, "");
    RewriteEntry(index);
  } else {
    // A removed number may now be the first free one, so the number is chosen again; the click
    // kind keeps its letter.
    SelectFirstFree();
  }
  ShowSelection();
}

void CMarkerDlg::OnRemoveAll() {
  if (!window_ || AskYesNoId(kRemoveAllQuestionId) != plat::IDYES) return;
  window_->RemoveAllMarkers(click_);
  // Rebuilding removes every letter mark and selects the first free slot again.
  FillList();
}

void CMarkerDlg::OnAmplitudeSpin(int code) {
  if (!window_ || !click_) return;
  bool invalid = false;
  long value = GetItemInt(kAmplitudeEdit, &invalid);
  if (invalid) return;
  const long top = Is8Bit() ? 128 : 32768;
  // Up doubles the amplitude (0 becomes 1) until it reaches the top, 128 for 8-bit files and 32768
  // otherwise; Down halves it while it is above 1. From 8192, Up gives 16384, then 32768, which
  // further Up presses leave unchanged.
  if (code == SB_LINEUP && value < top) value = std::max(value * 2, 1L);
  if (code == SB_LINEDOWN && value > 1) value /= 2;
  value = std::clamp(value, 0L, top);
  SetItemInt(kAmplitudeEdit, static_cast<int>(value));
  const int index = SelectedIndex();
  const std::int64_t pos = window_->GetMarker(index, true);
  // A set click takes the new amplitude at once, at the same position.
  if (pos >= 0) window_->SetMarker(pos, static_cast<int>(value), index, true);
  // Stored in 16-bit units: 64 in an 8-bit file is kept as 16384.
  Memory().clickAmplitude = static_cast<int>(Is8Bit() ? value * 256 : value);
}

void CMarkerDlg::OnPlay() {
  if (!window_ || !click_) return;
  const int index = SelectedIndex();
  // The slot's state and the window's play command are saved so the preview can restore them
  // afterwards.
  const std::int64_t oldPos = window_->GetMarker(index, true);
  const int oldAmplitude = window_->GetClickAmplitude(index);
  const unsigned command = window_->GetPlayCommand();
  // The click is placed at goTo_ with the field's amplitude, so the local play sounds it.
  window_->SetMarker(goTo_, static_cast<int>(GetItemInt(kAmplitudeEdit)), index, true);
  previewing_ = true;
  // The window may be destroyed while the play command runs; the QPointer then reads null and the
  // restore is skipped.
  QPointer<CWaveWnd> window = window_;
  window->OnCommand(kPlayLocal);
  previewing_ = false;
  if (!window) return;
  window->SetPlayCommand(command);
  // A slot that was set gets its old position and amplitude back; a slot that was unset is removed
  // again.
  if (oldPos >= 0) {
    window->SetMarker(oldPos, oldAmplitude, index, true);
  } else {
    window->RemoveMarker(index, true);
  }
}

void CMarkerDlg::OnOK() {
  // OnOK and OnCancel both close this way, remembering the click slot, or the zero-based number
  // clamped into 0..999.
  const int index = SelectedIndex();
  if (click_) {
    Memory().clickSlot = index;
  } else {
    Memory().number = std::clamp(index, 0, 999);
  }
  // Hidden and deleted later; Instance() is null from now on.
  hide();
  TheDialog() = nullptr;
  deleteLater();
}

void CMarkerDlg::OnCancel() {
  OnOK();
}
