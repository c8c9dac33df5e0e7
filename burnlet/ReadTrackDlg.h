#pragma once
// The windows of Burnlet's Read track command (List > "&Read track", command 32774):
// CReadTrackDlg (template 126), where the user picks the tracks, the file name prefix and
// the read speed; the "Reading track list..." window (template 249) shown while the disc
// layout is read; and RunReadTrackCommand, the entry the frame's handler calls. The reading
// itself is the CD library's RunReadTrack (burnlet/cddevice/TrackReader.h).

#include <string>

#include "burnlet/cddevice/TrackReader.h"
#include "ui/SkinDialog.h"

class QTreeWidget;

class CReadTrackDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 126;
  static constexpr unsigned kListId = 1058;
  static constexpr unsigned kChangeId = 1060;
  static constexpr unsigned kPrefixId = 1061;
  static constexpr unsigned kSpeedId = 1063;

  // Makes the prefix on first use (the current directory + "/track").
  explicit CReadTrackDlg(QWidget* parent);
  // The layout to list (kept by the caller) and the drive's maximum audio-read speed index.
  void SetDiscLayout(const DISCLAYOUT* layout, int maxSpeedIndex);

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  void OnOK() override;
  // Button 1060: a Save dialog for a name whose extension is dropped to make the prefix.
  void OnChangePrefix();
  // The prefix from a chosen path: the path without its extension.
  static std::string PrefixFromPath(const std::string& path);

  const TRACKSELECTION& Selection() const { return selection_; }
  int RowCount() const { return rowCount_; }
  std::string PrefixText() const { return ReadTrackPrefix() + "XX.wav"; }

 private:
  QTreeWidget* List() const;
  void UpdateData(bool toControls);

  const DISCLAYOUT* layout_ = nullptr;
  TRACKSELECTION selection_;
  int rowTrack_[100] = {};  // per row: the track index it shows
  int rowCount_ = 0;
  int maxSpeedIndex_ = 0;
};

// The modeless "Reading track list..." window (template 249).
class CReadingTrackListWnd : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 249;
  static constexpr unsigned kTextId = 1062;
  explicit CReadingTrackListWnd(QWidget* parent);
};

// The Read track command on the real bus (or the one the program installed), with its
// windows over mainWindow. Returns when the command is over.
ReadTrackResult RunReadTrackCommand(QWidget* mainWindow);
