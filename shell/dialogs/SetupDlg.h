#pragma once
// CSetupDlg: the Setup dialog (template 237, help 20030) that edits the general and
// sound-card options of the frame's settings: check boxes for the options, edit fields for
// the undo buffer size, the play and record buffers per second, the local play and
// processing times and the response delay. OK checks the entries (Validate) and stores
// them; "Save setu&p" stores them unchecked and writes the setup file. Modal, made on the
// stack by CMainMDIFrame::OnSetup. User-interface thread only.

#include <string>

#include "storage/SetupRecord.h"
#include "ui/SkinDialog.h"

class CMainMDIFrame;

class CSetupDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kTemplateId = 237;
  static constexpr unsigned kHelpId = 20030;
  // Controls.
  static constexpr unsigned kAutomaticStrip = 101;
  static constexpr unsigned kCtrlSelects = 102;
  static constexpr unsigned kFullPathNames = 110;
  static constexpr unsigned kIgnoreFindBits = 111;
  static constexpr unsigned kUndoBufferSize = 108;
  static constexpr unsigned kScreenSaver = 1023;
  static constexpr unsigned kAutosave = 1024;
  static constexpr unsigned kPlayBuffers = 1061;
  static constexpr unsigned kRecordBuffers = 1058;
  static constexpr unsigned kFakeVu = 1060;
  static constexpr unsigned kLocalPlayTime = 1062;
  static constexpr unsigned kTurboPlotting = 112;
  static constexpr unsigned kLocalProcessingTime = 1063;
  static constexpr unsigned kTimeScaleSeconds = 113;
  static constexpr unsigned kFastFormatConversion = 114;
  static constexpr unsigned kTimeSync = 1158;
  static constexpr unsigned kPlayAndShow = 1064;
  static constexpr unsigned kResponseDelay = 1059;
  static constexpr unsigned kSaveSetup = 120;

  // values: the settings the dialog edits (the frame's); frame saves the setup file.
  CSetupDlg(CMainMDIFrame* frame, SetupSettings& values, QWidget* parent);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(unsigned id) override;
  // Checks the entries in their order and shows the first problem's message: a negative or
  // non-numeric undo buffer size (5018), buffers per second that are not a whole number
  // from 1 to 32,767 (5065), local play or processing times that are not a finite number
  // above 0 (5064), a response delay that is not a whole number from 0 up (5357).
  bool Validate();
  // Writes every control's state into the values, unchecked: a text that is not a number
  // gives what the dialog base reads from it, held to the value's type.
  void StoreValues();
  void OnSaveSetup();

  // A whole number (blanks around it allowed) that fits an int; false for anything else.
  static bool ParseWholeNumber(const std::string& text, int* value);
  // A finite decimal number that fits a float (blanks around it allowed); false for "inf",
  // "nan", hexadecimal forms, trailing characters and values beyond a float's range.
  static bool ParseRealNumber(const std::string& text, float* value);

 private:
  bool IsChecked(unsigned id) const;
  void SetChecked(unsigned id, bool checked);

  CMainMDIFrame* frame_;
  SetupSettings& values_;
};
