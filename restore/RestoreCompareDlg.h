#pragma once
// CRestoreCompareDlg: the compare panel ("Select source") of a ReTouch of part of a file.
// While it is open the result window shows one of the alternatives of the range: the
// original source, the state before the ReTouch, or the state after it (one result, or one
// per large-block direction). Its radio buttons switch between them, its play button plays
// the range, and Accept, ReEdit and Reject end the comparison. The panel itself changes no
// file: every button goes, as a queued command, to the wave window that owns it
// (CWaveWnd::OnCompareCommand), which closes it.
//
// Modeless, made with new and deleted by the owning window (CWaveWnd::CloseComparePanel).
// User-interface thread only.

#include <functional>

#include "ui/SkinDialog.h"

class CRestoreCompareDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplate = 232;       // "After processing (left)" and "(right)"
  static constexpr unsigned kThreeTemplate = 233;  // one "After processing"
  static constexpr unsigned kOriginal = 201, kBefore = 202, kAfterLeft = 203, kAfterRight = 204;
  static constexpr unsigned kPlay = 107, kAccept = 104, kReEdit = 105, kReject = 106;
  static constexpr unsigned kPlayOriginal = 110;  // posted for Play while Original is checked
  static constexpr int kNoAfterLeft = 4, kNoAfterRight = 8;

  // post: delivers a command to the owning window (queued by the caller's choice).
  // disabledMask: kNoAfterLeft / kNoAfterRight (template 232 only).
  CRestoreCompareDlg(std::function<void(unsigned)> post, int disabledMask, bool threeChoice);

  // Creates the panel over parent, at the left edge of the main window and half way down.
  bool Create(QWidget* parent, QWidget* mainWindow);
  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  int InitialRadio() const { return initial_; }

 private:
  void CheckOnly(unsigned id);
  std::function<void(unsigned)> post_;
  int disabledMask_ = 0;
  bool threeChoice_ = false;
  unsigned initial_ = kAfterLeft;
};
