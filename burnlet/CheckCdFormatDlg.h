#pragma once
// CCheckCdFormatDlg ("Check CD Format", template 125): lists the playlist's soundfiles that
// are not in CD format (44,100 Hz, stereo, 16 bits), shows the directory their converted
// copies go to with the space they need and the space there, and lets the user choose
// another directory (Change). Convert (IDOK) is enabled while the space suffices.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/SkinDialog.h"

class CCheckCdFormatDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 125;
  static constexpr unsigned kListId = 1052;
  static constexpr unsigned kChangeId = 1053;
  static constexpr unsigned kDirectoryId = 1054;
  static constexpr unsigned kNeededId = 1055;
  static constexpr unsigned kAvailableId = 1056;

  explicit CCheckCdFormatDlg(QWidget* parent);
  // The lines of the list, the space the converted files need [MB] and the first directory.
  void SetFiles(std::vector<std::string> lines, int neededMb, const std::string& directory);

  bool OnInitDialog() override;
  void OnCommand(unsigned id) override;
  // Button 1053: a folder chooser; a chosen folder becomes the directory, its free space is
  // measured and Convert follows it. A cancelled chooser changes nothing.
  void OnChange();

  const std::string& TempDirectory() const { return tempDirectory_; }  // ends with '/'
  bool FolderChosen() const { return folderChosen_; }                  // by Change
  int NeededMb() const { return neededMb_; }
  int AvailableMb() const { return availableMb_; }

  // Replaceable for tests: the folder chooser (true with the chosen folder) and the free
  // bytes of a folder.
  std::function<bool(std::string* folder)> chooseFolder;
  std::function<std::int64_t(const std::string& folder)> freeBytes;

 private:
  void MeasureSpace();
  void Refresh();

  std::vector<std::string> lines_;
  std::string tempDirectory_;
  std::string availableText_;
  int neededMb_ = 0;
  int availableMb_ = 0;
  bool folderChosen_ = false;
};
