#pragma once
// CGoToDlg: the Go to dialog (template 271) of a sound window's command G. One edit field
// takes a sample number (or, with the time scale in seconds, a time [[h:]m:]s[.fff]), a
// percentage of the file ("50%"), a numbered marker ("m3") or a click marker ("ma" .. "mh").
// OK keeps the dialog open on a text it cannot use (with a message for a bad number or
// percentage, silently for a marker that is not there). Modal; user-interface thread only.

#include <cstdint>
#include <string>

#include "ui/SkinDialog.h"

class CSoundWnd;

// What a Go to text asks for.
struct GoToAnswer {
  enum Kind { Sample, TimeMs, Percent, NumberedMarker, ClickMarker };
  Kind kind = Sample;
  std::int64_t value = 0;  // sample, milliseconds, or the marker's index (0-based)
  double percent = 0;      // 0..100
};

class CGoToDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 271;
  static constexpr unsigned kEditId = 1116;
  static constexpr unsigned kHelpId = 20156;
  static constexpr std::size_t kMaxText = 16;

  CGoToDlg(const CSoundWnd& window, QWidget* parent);

  // 0: plain numbers are sample numbers; 1: plain text is a time.
  void SetMode(int mode) { mode_ = mode; }
  // Reads text: 0 accepted into answer, else the message to show (5309 bad percentage,
  // 5310 bad sample number) or -1 for a marker reference that cannot be read (refused
  // without a message). Numbers are read as far as they go ("12abc" is 12) and saturate.
  static int Parse(const std::string& text, int mode, GoToAnswer& answer);
  // The accepted answer as a position in a window of length positions at rate positions/s,
  // kept within 0..length.
  std::int64_t Position(std::int64_t length, int rate) const;
  const GoToAnswer& Answer() const { return answer_; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  const CSoundWnd& window_;
  int mode_ = 0;
  GoToAnswer answer_;
  std::int64_t target_ = 0;  // a marker's position
};
