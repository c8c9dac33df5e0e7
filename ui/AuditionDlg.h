#pragma once
// CAuditionDlg: the base of the tool dialogs that let the user hear a tool's settings on a
// short stretch of the source before the whole file is processed. The local block is
// centred on the source window's cursor and lasts the local processing time (edit 1068,
// shared by every such dialog through the frame). Play source (1181) plays the block of the
// source; Play result (1180) processes it with the current settings into a temporary
// soundfile (again only when the settings or the block changed since) and plays that;
// Change (1167) picks another output file; the overview strip (1112) shows the cursor and
// the block in the file and moves the cursor when clicked. OK (1) commits the settings and
// closes; the caller then reads GetParams() and GetDestination() and runs the tool.
//
// The settings travel in processing records (CProcessRecord) of the tool's type: the
// committed record (the last good preview's settings, and what OK hands over), a work
// record to see changes, and the tool's remembered record that outlives the dialog.
// A derived dialog supplies the records and ProcessBlock; its DoDataExchange reads every
// value first and assigns its members only when all of them pass, so a refusal leaves the
// dialog's values, the records and the frame as they were.
//
// The source window and the frame are reached through IAuditionHost only. Modal, made on
// the stack. User-interface thread only.

#include <cstdint>
#include <string>

#include "storage/WaveFile.h"
#include "ui/SkinDialog.h"

class CProcessRecord;
class IAuditionHost;

class CAuditionDlg : public CSkinDialog {
  Q_OBJECT
 public:
  static constexpr unsigned kSourceNameId = 1177;
  static constexpr unsigned kOutputNameId = 1178;
  static constexpr unsigned kChangeId = 1167;
  static constexpr unsigned kOverviewId = 1112;
  static constexpr unsigned kLocalTimeId = 1068;
  static constexpr unsigned kPlaySourceId = 1181;
  static constexpr unsigned kPlayResultId = 1180;
  // The overview's click notice.
  static constexpr unsigned kOverviewClickMessage = 0x478;
  static constexpr unsigned kMsgChangeTitle = 5177;
  static constexpr unsigned kMsgBadLocalTime = 5283;

  // source: the window the dialog works on, or null (no block, no playing).
  CAuditionDlg(unsigned templateId, IAuditionHost* source);
  ~CAuditionDlg() override;

  // The output path (shown by its file name in 1178 at the next exchange).
  void SetDestination(const std::string& path);
  const std::string& GetDestination() const { return outputPath_; }

  bool OnInitDialog() override;
  // Reads every value; on a refusal nothing is committed and the dialog stays open.
  // Otherwise the committed record, the remembered record and the frame's local time take
  // the values and the dialog ends with IDOK.
  void OnOK() override;
  void OnCommand(unsigned id) override;

  // save: reads the controls into the members (false, with the message shown, when a value
  // is refused; then no member has changed); else shows the members. Derived dialogs call
  // the base first and read their own values into locals before assigning any.
  virtual bool DoDataExchange(bool save);
  bool UpdateData(bool save = true);

  // The overview strip: the cursor and/or the block (the local time in 1068 around the
  // cursor, kept at its full length inside the file).
  void UpdateOverview(bool cursor, bool block);
  // The processed block: cursor +- rate x local time / 2, cut to the file. Reads the
  // controls first and stores the local time in the frame; false when a value was refused.
  bool ComputeLocalBlock();

  // --- The tool's part, in this order ---
  // The dialog's current values into record: reads the controls (UpdateData) and stores
  // them. false when a value was refused (record untouched).
  virtual bool CollectParams(CProcessRecord& record);
  // The committed record; a scratch record of the same type; the remembered one (or null).
  virtual CProcessRecord* GetParams() { return nullptr; }
  virtual CProcessRecord* GetWorkParams() { return nullptr; }
  virtual CProcessRecord* GetSavedSettings() { return nullptr; }
  // Loads record into the dialog and shows it.
  virtual void ApplySettings(const CProcessRecord& record);
  virtual void LoadParams(const CProcessRecord&) {}
  virtual void StoreParams(CProcessRecord&) const {}
  // Runs the tool over frames first..last of the source into ResultPath(); true when the
  // result holds the processed block (an engine shows its own messages).
  virtual bool ProcessBlock(std::int64_t first, std::int64_t last) = 0;
  // The current values differ from the committed record (true when a record is missing).
  // false also when a value is refused; check the return of CollectParams to tell.
  virtual bool ParamsChanged();
  // The work record's block into the committed record; false when one is missing.
  virtual bool TakeParams();

  // --- Commands ---
  void OnPlayResult();
  void OnPlaySource();
  void OnChangeDestination();
  void OnChangeLocalTime();
  void OnOverviewClick(double fraction);

  // The temporary soundfile of the previews (deleted with the dialog).
  CWaveFile& ResultFile() { return result_; }
  const std::string& ResultPath() const { return result_.GetFileName(); }
  bool IsResultValid() const { return resultValid_; }
  std::int64_t BlockFirst() const { return blockFirst_; }
  std::int64_t BlockLast() const { return blockLast_; }
  float LocalTime() const { return localTime_; }
  IAuditionHost* Source() const { return source_; }

 protected:
  // The Save dialog of Change: path in (the proposal) and out; true when confirmed.
  // Tests answer it without a modal loop.
  virtual bool ChooseDestination(std::string& path);

 private:
  IAuditionHost* source_;
  CWaveFile result_;
  std::int64_t blockFirst_ = 0;  // [frames]
  std::int64_t blockLast_ = -1;  // [frames]
  bool resultValid_ = false;
  // The block the valid result was processed from [frames].
  std::int64_t resultFirst_ = -1;
  std::int64_t resultLast_ = -1;
  std::string sourceName_;
  std::string outputName_;
  float localTime_ = 1.0f;    // [s]
  float pendingTime_ = 1.0f;  // [s] read by the last exchange, committed when all passed
  std::string outputPath_;
};
