#pragma once
// CMarkerDlg: the markers dialog, modeless and single (Instance), of one of two kinds:
// numbered markers (template 11061: a number with a spin) or click markers (template 121:
// the letters A to H, each marked when its slot is set, with the click's amplitude and a
// Play button that lets the click be heard). It works on the active wave window (none while
// no wave window is active: the controls are disabled) and shows the selected marker's
// position, or the window's cursor while that marker is not set. The dialog outlives the
// windows it worked on. User-interface thread only.

#include <QPointer>
#include <cstdint>

#include "ui/SkinDialog.h"

class CWaveWnd;

class CMarkerDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kNumberedTemplate = 11061;
  static constexpr unsigned kClickTemplate = 121;
  static constexpr unsigned kNumberedHelp = 20101;
  static constexpr unsigned kClickHelp = 20103;
  static constexpr unsigned kNumberEdit = 1198, kNumberSpin = 1199, kLabelList = 1047;
  static constexpr unsigned kPositionField = 1048, kAmplitudeEdit = 1049, kAmplitudeSpin = 103;
  static constexpr unsigned kPlay = 1052, kSet = 1050, kRemove = 1053, kGoTo = 1051, kRemoveAll = 1054;

  // The program-wide values the dialogs remember: the last click amplitude [16-bit units],
  // the last selected click slot and the last selected number - 1.
  struct Remembered {
    int clickAmplitude = 8192;
    int clickSlot = 0;
    int number = 0;
  };
  static Remembered& Memory();

  static CMarkerDlg* Instance();
  // Opens a dialog of that kind on window; nothing while one is open.
  static void Open(CWaveWnd& window, bool clickMarkers, QWidget* parent);

  bool IsClickDialog() const { return click_; }
  CWaveWnd* Window() const;
  void SetWindow(CWaveWnd* window);
  void OnWindowCursor(std::int64_t pos);
  // The selected slot, or number - 1 (numbers typed outside 1..1000 count as 1 or 1000).
  int SelectedIndex() const;
  // The position Go to and Play use.
  std::int64_t GoToPosition() const { return goTo_; }

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  void OnOK() override;
  void OnCancel() override;
  void OnAmplitudeSpin(int code);

 private:
  explicit CMarkerDlg(bool clickMarkers);
  void FillList();
  void ShowSelection();
  void RewriteEntry(int slot);
  void SelectFirstFree();
  void OnSet();
  void OnRemove();
  void OnRemoveAll();
  void OnPlay();
  bool Is8Bit() const;

  bool click_;
  QPointer<CWaveWnd> window_;
  std::int64_t goTo_ = 0;
  bool selectedSet_ = false;
  bool previewing_ = false;
};
