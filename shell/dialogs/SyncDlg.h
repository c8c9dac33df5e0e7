#pragma once
// CSyncDlg: the Synchronization dialog (template 239) over the frame's synchronisation set:
// None, Full or Custom, and the eight items, which can be ticked only under Custom (their
// ticks are kept under None and Full). OK writes the set; Cancel leaves it. The frame makes
// one per run of command 509. User-interface thread only.

#include <cstdint>

#include "ui/SkinDialog.h"

class CSyncDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 239;
  static constexpr unsigned kNoneId = 101;
  static constexpr unsigned kFullId = 102;
  static constexpr unsigned kCustomId = 103;

  // set: the frame's set; written on OK only.
  CSyncDlg(std::uint16_t& set, QWidget* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  // None or Full chosen: the item boxes are disabled; Custom: enabled.
  void OnNoneOrFull();
  void OnCustom();

 private:
  bool IsChecked(unsigned id) const;
  void SetChecked(unsigned id, bool on);
  void EnableItems(bool enable);
  std::uint16_t& set_;
};
