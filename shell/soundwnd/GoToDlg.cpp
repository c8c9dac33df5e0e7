/*
 * A modal dialog that reads a cursor target from one edit field and turns it into a sample
 * position for a sound window. Parse sorts the text into a percentage, a click marker, a numbered
 * marker, a sample number or a time. OnOK shows a message for a refused answer and otherwise
 * closes the dialog with the answer stored. The caller then asks Position for the final position
 * in the file's length, clamped to the file.
 */
#include "shell/soundwnd/GoToDlg.h"

#include <QLineEdit>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "shell/common/LabelBuddies.h"
#include "shell/soundwnd/SoundWnd.h"
#include "storage/MessageBoxes.h"
#include "storage/TimeFormat.h"
#include "ui/DialogTemplate.h"

namespace {

constexpr unsigned kBadPercentId = 5309;  // "Invalid percentage value."
constexpr unsigned kBadSampleId = 5310;   // "Invalid sample number."

DialogTemplate GoToTemplate() {
  DialogTemplate t{CGoToDlg::kTemplateId, "Go to", QSize(260, 96), {}, false};
  t.controls.push_back({ControlKind::Label, kNoControlId, "&Enter the new cursor position:", QRect(12, 12, 236, 20), 0});
  t.controls.push_back({ControlKind::Edit, static_cast<int>(CGoToDlg::kEditId), "", QRect(12, 34, 236, 24), 0});
  t.controls.push_back({ControlKind::SkinButton, 1, "#@OK", QRect(44, 66, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, 2, "#@Cancel", QRect(136, 66, 80, 26), 0});
  return t;
}

const DialogTemplateRegistration kGoToTemplate(GoToTemplate());

// Reads a whole number from the start of text as far as it goes (blanks, a sign, digits),
// saturating at the 64-bit range. False when no digit was read.
bool ReadInteger(const std::string& text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // The test runs before multiplying, so the value sticks at the 64-bit maximum instead of
    // overflowing; a leading minus then gives the negated maximum.
    v = v > (kMax - digit) / 10 ? kMax : v * 10 + digit;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

CGoToDlg::CGoToDlg(const CSoundWnd& window, QWidget* parent)
    : CSkinDialog(kTemplateId, parent, true), window_(window) {
  SetHelpContext(kHelpId);
}

bool CGoToDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetLabelBuddies(*this, {{"&Enter the new cursor position:", kEditId}});
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kEditId))) {
    // The edit's own limit matches the length check in OnOK.
    edit->setMaxLength(static_cast<int>(kMaxText));
    edit->setFocus();
  }
  return true;
}

int CGoToDlg::Parse(const std::string& input, int mode, GoToAnswer& answer) {
  // The percent test uses the text as typed. "150%" gives 100 and "-5%" gives 0, while a lone "%"
  // reads no number and is refused with the percentage message.
  if (!input.empty() && input.back() == '%') {
    const std::string number = input.substr(0, input.size() - 1);
    const char* start = number.c_str();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    if (end == start) return static_cast<int>(kBadPercentId);
    if (std::isnan(value) || value < 0) value = 0;
    answer.kind = GoToAnswer::Percent;
    answer.percent = std::min(value, 100.0);
    return 0;
  }
  std::string text = input;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // After lowercasing, "Ma" or "ma" means click marker 0 and "mh" click marker 7. "m3" means
  // numbered marker index 2, since the typed number counts from 1.
  if (!text.empty() && text[0] == 'm') {
    const std::string rest = text.substr(1);
    if (!rest.empty() && rest[0] >= 'a' && rest[0] <= 'h') {
      answer.kind = GoToAnswer::ClickMarker;
      answer.value = rest[0] - 'a';
      return 0;
    }
    std::int64_t n = 0;
    // A bad marker number returns -1, which OnOK refuses without a message.
    if (!ReadInteger(rest, n) || n <= 0) return -1;
    answer.kind = GoToAnswer::NumberedMarker;
    answer.value = std::min<std::int64_t>(n, std::numeric_limits<int>::max()) - 1;
    return 0;
  }
  if (mode == 0) {
    std::int64_t n = 0;
    if (!ReadInteger(text, n)) return static_cast<int>(kBadSampleId);
    answer.kind = GoToAnswer::Sample;
    answer.value = n;
    return 0;
  }
  answer.kind = GoToAnswer::TimeMs;
  // In any mode other than 0 the text is read as a time and is never refused here.
  answer.value = ParseTimeToMs(text);
  return 0;
}

void CGoToDlg::OnOK() {
  const std::string text = GetItemText(kEditId);
  // Text over the limit leaves the dialog open without a message.
  if (text.size() > kMaxText) return;
  GoToAnswer answer;
  const int refused = Parse(text, mode_, answer);
  // A positive result is a message id to show, a negative one a silent refusal, and 0 an accepted
  // answer.
  if (refused > 0) {
    ShowErrorId(static_cast<unsigned>(refused));
    return;
  }
  if (refused < 0) return;
  if (answer.kind == GoToAnswer::NumberedMarker || answer.kind == GoToAnswer::ClickMarker) {
    // Markers belong to wave windows only.
    if (window_.GetKind() != kWaveWindowKind) return;
    target_ = window_.GetMarker(static_cast<int>(answer.value), answer.kind == GoToAnswer::ClickMarker);
    // A negative marker position keeps the dialog open.
    if (target_ < 0) return;
  }
  answer_ = answer;
  EndDialog(1);
}

std::int64_t CGoToDlg::Position(std::int64_t length, int rate) const {
  std::int64_t position = 0;
  switch (answer_.kind) {
    case GoToAnswer::Percent:
      // With a length of 1000, 25.5 percent gives 255.
      position = static_cast<std::int64_t>(std::trunc(static_cast<double>(length) * answer_.percent / 100.0));
      break;
    case GoToAnswer::NumberedMarker:
    case GoToAnswer::ClickMarker:
      position = target_;
      break;
    case GoToAnswer::Sample:
      position = answer_.value;
      break;
    case GoToAnswer::TimeMs: {
      // rate x milliseconds in floating point: ten hours at 96 kHz pass 2^31, and a huge
      // time must not wrap round.
      const double p = static_cast<double>(rate) * static_cast<double>(answer_.value) / 1000.0;
      // At 44100 Hz, 1500 ms gives 66150; a time at or past the end gives the length.
      position = p >= static_cast<double>(length) ? length : static_cast<std::int64_t>(std::trunc(p));
      break;
    }
  }
  // Clamping keeps a negative sample number at 0, and a negative length makes every answer 0.
  return std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(length, 0));
}
