#pragma once
// CNoisePrintDlg: the NoisePrint dialog (template 263). The user takes a noiseprint from the
// marked block of the source window (Take), listens to its sound sample (Audition), keeps it
// in the library under a name (Add), chooses a stored one as the current noiseprint (combo
// 1107), renames or removes stored ones. Close writes the library file (a failed write keeps
// the dialog open; over a library file that could not be read nothing is written, which Close
// reports before it ends); Escape, the close box and any other end without Close drop the
// library's changes and delete the sample files Add copied for them, the current noiseprint
// stays as chosen. Works with a source window or without one (Take disabled). The library
// logic is CNoisePrintLibrary's; the dialog shows it. Modal, made on the stack.
// User-interface thread only.
//
// ShowNoisePrintInfo and ShowNoisePrintPicture fill the noiseprint controls of any dialog
// (the DeNoise dialogs, this one, the Filter Builder's NoisePrint page).

#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "restore/NoisePrintLibrary.h"
#include "ui/SkinDialog.h"

class IAuditionHost;
class IWaveWindow;
struct IndexedBitmap;

// The picture as a pixmap (palette colours, top row first).
QPixmap NoisePrintPixmap(const IndexedBitmap& bitmap);
// The current noiseprint's picture into BitmapBox control id (none without a noiseprint).
void ShowNoisePrintPicture(CSkinDialog& dialog, unsigned id);
// Controls 1105 (name), 1113 (rate), 1114 (resolution), 1115 (channels) and 1110 ("none",
// shown only without a noiseprint) from the current noiseprint.
void ShowNoisePrintInfo(CSkinDialog& dialog);

class CNoisePrintDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 263;
  static constexpr unsigned kHelpId = 20150;
  static constexpr unsigned kTakeId = 1071;
  static constexpr unsigned kAuditionId = 1075;
  static constexpr unsigned kPictureId = 1108;
  static constexpr unsigned kNameId = 1105;
  static constexpr unsigned kRateId = 1113;
  static constexpr unsigned kBitsId = 1114;
  static constexpr unsigned kChannelsId = 1115;
  static constexpr unsigned kNoneId = 1110;
  static constexpr unsigned kLibraryId = 1107;
  static constexpr unsigned kAddId = 1074;
  static constexpr unsigned kRenameId = 1106;
  static constexpr unsigned kRemoveId = 1109;

  // Plays frames 0..frames-1 of a soundfile for a dialog without a source window.
  using Player = std::function<void(const std::string& path, std::int64_t frames, QWidget* notify)>;

  // host and window: the source window (both null for none). folder: where the library and
  // the sample files live. player: Audition without a source window.
  CNoisePrintDlg(IAuditionHost* host, IWaveWindow* window, QWidget* parent, const std::string& folder,
                 Player player = {});
  ~CNoisePrintDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;      // Close: saves the library; stays open when that fails
  void OnCancel() override;  // Escape and the close box: drops the library's changes
  void OnCommand(unsigned id) override;

  void OnTake();
  void OnAudition();
  void OnAdd();
  void OnRename();
  void OnRemove();
  void OnLibrarySelect();

  CNoisePrintLibrary& Library() { return library_; }

 protected:
  // The name dialog (11050 or 11051); false when cancelled.
  virtual bool AskName(bool rename, std::string& name);

 private:
  void FillCombo();
  void SelectEntry(int index);
  void ShowSelection();
  int SelectedComboEntry() const;

  IAuditionHost* host_;
  IWaveWindow* window_;
  std::string folder_;
  Player player_;
  CNoisePrintLibrary library_;
};
