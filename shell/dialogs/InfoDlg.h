#pragma once
// CInfoDlg: the RUBO-Eye window (template 274) of command 40068. It shows one fact about
// the frame's active sound window at a time in its static 1118; a key press chooses the
// fact (digits short values, letters labelled texts), and the last key is remembered for
// the next time the window opens. Modal; user-interface thread only.

#include <cstdint>
#include <string>

#include "ui/SkinDialog.h"

class CMainMDIFrame;
class CWaveWnd;

// The key RUBO-Eye shows when it opens: the last one pressed ('F' at first, which shows the
// default text).
extern int g_infoKey;

// The time of a position at a rate, as the program writes durations: "h:mm:ss.mmm" from
// one hour on, "mm:ss.mmm" from one minute on, else "s.mmm".
std::string FormatPositionTime(std::int64_t position, int rate);

// The producing tool of a registered file with its parameters, and its local operations;
// empty when the window's file has no info file.
std::string DescribeProcessing(const CWaveWnd& window);

class CInfoDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 274;
  static constexpr unsigned kTextId = 1118;
  static constexpr unsigned kHelpId = 20157;

  CInfoDlg(CMainMDIFrame& frame, QWidget* parent);

  bool OnInitDialog() override;
  // Shows the fact of key (a key code; letters in either case) and remembers the key.
  void ShowInfo(int key);
  // The text of key for the frame's active sound window, with "\r\n" line breaks.
  static std::string InfoText(CMainMDIFrame& frame, int key);
  const std::string& Text() const { return text_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CMainMDIFrame& frame_;
  std::string text_;
};
