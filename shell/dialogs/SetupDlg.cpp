/*
 * Builds the setup template and edits a SetupSettings record that the caller owns. OnInitDialog
 * copies the record into the check boxes and fields. OK runs Validate and, only when every field
 * passes, StoreValues writes the controls back into the record. Save setup stores without
 * validating, writes the setup file through the frame when there is one and from the record
 * otherwise, and also closes with IDOK. Cancel leaves the record as it was.
 */
#include "shell/dialogs/SetupDlg.h"

#include <QAbstractButton>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "shell/frame/MainMDIFrame.h"
#include "storage/MessageBoxes.h"
#include "storage/SetupFile.h"

namespace {

constexpr unsigned kUndoNegativeId = 5018;
constexpr unsigned kBufferCountId = 5065;
constexpr unsigned kPlayTimeId = 5064;
constexpr unsigned kResponseTimeId = 5357;
// The buffer counts are 16-bit fields of the setup record.
constexpr int kMaxBuffersPerSecond = 32767;

DialogTemplate SetupTemplate() {
  DialogTemplate t{CSetupDlg::kTemplateId, "Setup", QSize(610, 330), {}, false};
  // Check boxes share one width. In the edit lambda the label sits 3 below the field's top, and
  // the 60-wide right-aligned field starts 238 to the right of the label.
  const auto check = [&t](unsigned id, const char* text, int x, int y) {
    t.controls.push_back({ControlKind::CheckBox, static_cast<int>(id), text, QRect(x, y, 255, 20), 0});
  };
  const auto edit = [&t](unsigned id, const char* label, int x, int y) {
    t.controls.push_back({ControlKind::Label, kNoControlId, label, QRect(x, y + 3, 235, 18), 0});
    t.controls.push_back({ControlKind::Edit, static_cast<int>(id), "", QRect(x + 238, y, 60, 22), kCtlRight});
  };
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "General", QRect(10, 8, 270, 270), 0});
  check(CSetupDlg::kAutomaticStrip, "&Automatic strip", 20, 30);
  check(CSetupDlg::kCtrlSelects, "&Use CTRL to select blocks", 20, 54);
  check(CSetupDlg::kFullPathNames, "&Full path names", 20, 78);
  check(CSetupDlg::kIgnoreFindBits, "&Ignore bit settings in 'Find bits'", 20, 102);
  check(CSetupDlg::kScreenSaver, "Enable RUBO &screen saver ", 20, 126);
  check(CSetupDlg::kAutosave, "Aut&osave", 20, 150);
  check(CSetupDlg::kTurboPlotting, "&Enable turbo plotting", 20, 174);
  check(CSetupDlg::kTimeScaleSeconds, "&Time scale in seconds", 20, 198);
  check(CSetupDlg::kFastFormatConversion, "Fast format con&version", 20, 222);
  t.controls.push_back({ControlKind::Label, kNoControlId, "Undo &buffer size:", QRect(20, 249, 150, 18), 0});
  t.controls.push_back(
      {ControlKind::Edit, static_cast<int>(CSetupDlg::kUndoBufferSize), "", QRect(190, 246, 80, 22), kCtlRight});
  t.controls.push_back({ControlKind::GroupBox, kNoControlId, "Sound card", QRect(290, 8, 310, 270), 0});
  edit(CSetupDlg::kPlayBuffers, "Buffers per seco&nd during play:", 295, 30);
  edit(CSetupDlg::kRecordBuffers, "Buffe&rs per second during record:", 295, 60);
  edit(CSetupDlg::kLocalPlayTime, "&Local play time (seconds):", 295, 90);
  edit(CSetupDlg::kLocalProcessingTime, "Local pro&cessing time (seconds):", 295, 120);
  edit(CSetupDlg::kResponseDelay, "Response dela&y (in milliseconds):", 295, 150);
  check(CSetupDlg::kFakeVu, "Use fake VU &display", 300, 186);
  check(CSetupDlg::kTimeSync, "Ti&me sync", 300, 210);
  check(CSetupDlg::kPlayAndShow, "Play and S&how", 300, 234);
  t.controls.push_back({ControlKind::SkinButton, IDOK, "#@OK", QRect(155, 292, 90, 28), kCtlDefault});
  t.controls.push_back(
      {ControlKind::SkinButton, static_cast<int>(CSetupDlg::kSaveSetup), "#@Save setu&p", QRect(260, 292, 90, 28), 0});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(365, 292, 90, 28), 0});
  return t;
}

const DialogTemplateRegistration kSetupTemplate(SetupTemplate());

// Only spaces and tabs are cut from both ends; an all-blank text gives an empty string.
std::string Trimmed(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Saturates rather than wrapping where long is wider than int; for example, 3000000000 becomes
// 2147483647.
int ToInt(long value) {
  return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Accepts blanks around an optional sign and digits, and the whole trimmed text must be used. '+'
// is skipped here because from_chars takes only '-'. Empty text, '+' alone, trailing characters or
// a value outside int fail and leave *value unchanged. Example: " +42 " gives 42, while "4 2"
// stops after the 4 and fails.
bool CSetupDlg::ParseWholeNumber(const std::string& text, int* value) {
  const std::string t = Trimmed(text);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (first != last && *first == '+') ++first;
  int parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last || first == last) return false;
  *value = parsed;
  return true;
}

// The character filter still lets through forms such as "1e" or "--1"; strtod stops early on these
// and the end check refuses them. Values that strtod reports with ERANGE (too large or too small
// for double) fail, as do those that fit a double but exceed the float range, such as 1e39.
bool CSetupDlg::ParseRealNumber(const std::string& text, float* value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  // Decimal forms only: the C library would also take "inf", "nan" and hexadecimal.
  if (t.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(parsed) || std::fabs(parsed) > FLT_MAX)
    return false;
  *value = static_cast<float>(parsed);
  return true;
}

CSetupDlg::CSetupDlg(CMainMDIFrame* frame, SetupSettings& values, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), frame_(frame), values_(values) {
  SetHelpContext(kHelpId);
}

// A missing control, or one that is not a button, reads as unchecked.
bool CSetupDlg::IsChecked(unsigned id) const {
  const auto* button = qobject_cast<const QAbstractButton*>(GetDlgItem(id));
  return button && button->isChecked();
}

void CSetupDlg::SetChecked(unsigned id, bool checked) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) button->setChecked(checked);
}

bool CSetupDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // A record flag counts as on when it is nonzero.
  SetChecked(kAutomaticStrip, values_.automaticStrip != 0);
  SetChecked(kCtrlSelects, values_.ctrlSelectsBlocks != 0);
  SetChecked(kFullPathNames, values_.fullPathNames != 0);
  SetChecked(kIgnoreFindBits, values_.ignoreFindBitsSettings != 0);
  SetItemInt(kUndoBufferSize, values_.undoBufferSize);
  SetChecked(kScreenSaver, values_.screenSaver != 0);
  SetChecked(kAutosave, values_.autosave != 0);
  SetItemInt(kPlayBuffers, values_.playBuffersPerSecond);
  SetItemInt(kRecordBuffers, values_.recordBuffersPerSecond);
  SetChecked(kFakeVu, values_.fakeVuDisplay != 0);
  SetItemFloat(kLocalPlayTime, values_.localPlayTime);
  SetChecked(kTurboPlotting, values_.turboPlotting != 0);
  SetItemFloat(kLocalProcessingTime, values_.localProcessingTime);
  SetChecked(kTimeScaleSeconds, values_.timeScaleSeconds != 0);
  SetChecked(kFastFormatConversion, values_.fastFormatConversion != 0);
  SetChecked(kTimeSync, values_.timeSync != 0);
  SetChecked(kPlayAndShow, values_.playAndShow != 0);
  SetItemInt(kResponseDelay, values_.responseDelay);
  return true;
}

bool CSetupDlg::Validate() {
  int number = 0;
  float real = 0.0f;
  const std::string undo = Trimmed(GetItemText(kUndoBufferSize));
  // An empty field is a size of 0, which turns undo files off.
  if (!undo.empty() && (!ParseWholeNumber(undo, &number) || number < 0)) {
    ShowErrorId(kUndoNegativeId);
    return false;
  }
  // Validation stops at the first bad field with a single message and leaves the record untouched.
  // Buffer counts must be 1 to 32767 because the record keeps them in 16 bits.
  for (unsigned id : {kRecordBuffers, kPlayBuffers}) {
    if (!ParseWholeNumber(GetItemText(id), &number) || number <= 0 || number > kMaxBuffersPerSecond) {
      ShowErrorId(kBufferCountId);
      return false;
    }
  }
  for (unsigned id : {kLocalPlayTime, kLocalProcessingTime}) {
    // Zero and negative times fail, and the negated comparison also refuses a NaN.
    if (!ParseRealNumber(GetItemText(id), &real) || !(real > 0.0f)) {
      ShowErrorId(kPlayTimeId);
      return false;
    }
  }
  // A response delay of 0 is allowed; only negative or unparsable text fails.
  if (!ParseWholeNumber(GetItemText(kResponseDelay), &number) || number < 0) {
    ShowErrorId(kResponseTimeId);
    return false;
  }
  return true;
}

// Reads the numbers back with the base dialog's GetItemInt and GetItemFloat, not the parsers
// above. After Validate they are in range, but Save setup calls this without validating. Each
// value is therefore narrowed to int here, buffer counts are clamped, and a non-finite time
// becomes 0.
void CSetupDlg::StoreValues() {
  values_.automaticStrip = IsChecked(kAutomaticStrip);
  values_.ctrlSelectsBlocks = IsChecked(kCtrlSelects);
  values_.fullPathNames = IsChecked(kFullPathNames);
  values_.ignoreFindBitsSettings = IsChecked(kIgnoreFindBits);
  values_.undoBufferSize = ToInt(GetItemInt(kUndoBufferSize));
  values_.screenSaver = IsChecked(kScreenSaver);
  values_.autosave = IsChecked(kAutosave);
  // The clamp to -32768 to 32767 keeps an unvalidated count within a 16-bit field; validated
  // counts pass unchanged.
  values_.playBuffersPerSecond =
      std::clamp(ToInt(GetItemInt(kPlayBuffers)), -kMaxBuffersPerSecond - 1, kMaxBuffersPerSecond);
  values_.recordBuffersPerSecond =
      std::clamp(ToInt(GetItemInt(kRecordBuffers)), -kMaxBuffersPerSecond - 1, kMaxBuffersPerSecond);
  values_.fakeVuDisplay = IsChecked(kFakeVu);
  const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  values_.localPlayTime = finite(GetItemFloat(kLocalPlayTime));
  values_.turboPlotting = IsChecked(kTurboPlotting);
  values_.localProcessingTime = finite(GetItemFloat(kLocalProcessingTime));
  values_.timeScaleSeconds = IsChecked(kTimeScaleSeconds);
  values_.fastFormatConversion = IsChecked(kFastFormatConversion);
  values_.timeSync = IsChecked(kTimeSync);
  values_.playAndShow = IsChecked(kPlayAndShow);
  values_.responseDelay = ToInt(GetItemInt(kResponseDelay));
}

void CSetupDlg::OnOK() {
  if (!Validate()) return;
  StoreValues();
  EndDialog(IDOK);
}

void CSetupDlg::OnSaveSetup() {
  // Nothing is validated here, so out-of-range or unparsable fields reach the record in the form
  // StoreValues gives them, and are saved that way.
  StoreValues();
  if (frame_) {
    // The frame takes what the record holds besides these values as it is now.
    frame_->SaveSetupFile();
  } else {
    SaveSetupFile(values_);
  }
  // Closes with IDOK, the same result that OK gives.
  EndDialog(IDOK);
}

void CSetupDlg::OnCommand(unsigned id) {
  if (id == kSaveSetup) {
    OnSaveSetup();
    return;
  }
  // Save setup is the only command this dialog handles itself.
  CSkinDialog::OnCommand(id);
}
