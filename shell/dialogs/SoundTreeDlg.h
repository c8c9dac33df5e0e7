#pragma once
// CSoundTreeDlg: the Soundtree dialog (template 129) of command 40011: the whole family of a
// root soundfile, one list line per node drawn as a tree (CSoundTree::FormatLines, glyphs
// painted by CSoundTreeLineDelegate; a sign in front of the files open in windows), and
// buttons that play, open, describe, mark or delete the selected node's soundfile. The
// title bar's close asks the frame to show the same tree again at the next 40011; Close
// does not. The caller owns the open tree and runs the dialog modally; the dialog cannot be
// resized. User-interface thread only.

#include <string>
#include <vector>

#include "ui/SkinDialog.h"

class CMainMDIFrame;
class CSoundTree;
class QListWidget;

class CSoundTreeDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 129;
  static constexpr unsigned kHelpId = 7;
  static constexpr unsigned kListId = 1008;
  static constexpr unsigned kPlayId = 1009;
  static constexpr unsigned kInfoId = 1010;
  static constexpr unsigned kOpenId = 1011;
  static constexpr unsigned kMarkId = 1012;
  static constexpr unsigned kDeleteId = 1017;
  // Where the play indicator goes: this client point of the dialog.
  static constexpr int kPlayIndicatorX = 21;
  static constexpr int kPlayIndicatorY = 111;

  CSoundTreeDlg(CMainMDIFrame& frame, CSoundTree& tree, const std::string& sfmPath, QWidget* parent);

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;

  // Fills the list from the tree again, keeping the selected line.
  void FillList();
  // The buttons, on the selected line (nothing without one).
  void OnPlay();
  void OnOpenFile();
  void OnInfo();
  void OnMark();
  void OnDelete();

  QListWidget* List() const;
  // The node of each list line, and the 8-bit text of a line as FormatLines wrote it (with
  // the open-file sign in front where a window shows the node's file).
  const std::vector<int>& NodeOfLine() const { return nodeOfLine_; }
  std::string LineText(int line) const;
  const std::string& SfmPath() const { return sfmPath_; }

 protected:
  // The title bar's close: the frame shows this tree again at the next 40011 without asking.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The selected line's node, or -1.
  int SelectedNode() const;
  int SelectedLine() const;
  // The node's soundfile, or empty after the message 5094 when it no longer exists.
  std::string ExistingNodeFile(int node) const;

  CMainMDIFrame& frame_;
  CSoundTree& tree_;
  std::string sfmPath_;
  std::vector<int> nodeOfLine_;
};
