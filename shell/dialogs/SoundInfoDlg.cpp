/*
 * Builds the form for an original soundfile's information and the form for a processed one's, and
 * registers both while the program starts. The dialog picks one of them by the record's rootFlag,
 * sets the matching help topic and fills the fields from the record as soon as it is made. OK
 * copies the user's notes back into the record, cut to the record's field sizes, and ends with
 * IDOK; saving the record is left to the caller.
 */
#include "shell/dialogs/SoundInfoDlg.h"

#include <filesystem>

#include "platform/StringTable.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"

namespace {

// When the file on disk has exactly this size, the frequency, channel and resolution fields all
// show message 5139 instead of the record's values.
constexpr std::uint64_t kHeaderOnlySize = 44;  // [bytes] a soundfile without samples
// Help topics of the information on an original soundfile and on a processed one.
constexpr unsigned kRootHelpId = 20118;
constexpr unsigned kDerivedHelpId = 20119;

// Rows are stacked downward from y = 10. Each row's label sits 3 pixels lower than its field, and
// y then moves on by the field's height plus 6. For a 22-pixel row that is 28, so the second row
// starts at 38.
DialogTemplate InfoTemplate(unsigned id, bool root) {
  DialogTemplate t{id, "RUBO Info", QSize(), {}, false};
  int y = 10;
  // A field higher than one line shows its text's lines (the comments take line breaks).
  const auto row = [&](const char* label, int field, bool editable = false, int height = 22) {
    t.controls.push_back({ControlKind::Label, kNoControlId, label, QRect(10, y + 3, 150, 18), 0});
    // Only the processing-parameters row (120 high) and the comments row (66 high) are taller than
    // 22, so only they become multi-line.
    const unsigned lines = height > 22 ? kCtlMultiLine : 0u;
    t.controls.push_back({ControlKind::Edit, field, "", QRect(165, y, 285, height),
                          lines | (editable ? 0u : kCtlReadOnly | kCtlNoTabStop)});
    y += height + 6;
  };
  row("File name:", 1038);
  row("Soundfile format:", 1000);
  row("File length:", 1004);
  row("Sampling frequency:", 1001);
  row("Number of channels:", 1002);
  row("Sampling resolution:", 1003);
  row("Playing time:", 1005);
  row(root ? "Recording date:" : "Processing date:", 121);
  row("Source file:", 102);
  row(root ? "System:" : "Processing tool:", 120);
  // This extra row, and the others that are editable only for an original, change where every
  // later row lands.
  if (!root) row("Processing parameters:", 123, false, 120);
  row("Sound card:", 106, root);
  row("Recording source:", 130, root);
  row("Contents:", 108, root);
  row("Comments:", 107, true, 66);
  t.controls.push_back({ControlKind::SkinButton, static_cast<int>(CSoundInfoDlg::kOkId), "#@OK",
                        QRect(140, y + 4, 80, 26), kCtlDefault});
  t.controls.push_back({ControlKind::SkinButton, IDCANCEL, "#@Cancel", QRect(240, y + 4, 80, 26), 0});
  // The form ends a margin below its buttons, whatever rows stand above them.
  t.size = QSize(460, y + 4 + 26 + 10);
  return t;
}

const DialogTemplateRegistration kRootTemplate(InfoTemplate(CSoundInfoDlg::kRootTemplateId, true));
const DialogTemplateRegistration kDerivedTemplate(InfoTemplate(CSoundInfoDlg::kDerivedTemplateId, false));

}  // namespace

CSoundInfoDlg::CSoundInfoDlg(CSoundInfo& info, QWidget* parent)
    : CSkinDialog(info.rootFlag ? kRootTemplateId : kDerivedTemplateId, parent, true),
      info_(info),
      root_(info.rootFlag != 0) {
  // Both the template and the help topic follow the same rootFlag, so the form and its help always
  // match.
  SetHelpContext(root_ ? kRootHelpId : kDerivedHelpId);
  Fill();
}

void CSoundInfoDlg::Fill() {
  SetItemText(1038, PathForText(info_.path));
  SetItemText(1000, "WAVE");
  std::error_code error;
  // The error_code overload does not throw. A missing file gives an error, the length field shows
  // 5141, and the record's format values are shown.
  const std::uintmax_t size = std::filesystem::file_size(info_.path, error);
  const bool exists = !error;
  SetItemText(1004, exists ? plat::FormatText(plat::LoadString(5140).c_str(), static_cast<long>(size))
                           : plat::LoadString(5141));
  if (exists && size == kHeaderOnlySize) {
    for (unsigned id : {1001u, 1002u, 1003u}) SetItemText(id, plat::LoadString(5139));
  } else {
    SetItemText(1001, plat::FormatText(plat::LoadString(5142).c_str(), static_cast<long>(info_.sampleRate)));
    SetItemText(1002, plat::LoadString(info_.stereoFlag ? 5143 : 5144));
    SetItemText(1003,
                plat::FormatText(plat::LoadString(5145).c_str(), static_cast<int>(info_.bitsPerSample)));
  }
  SetItemText(1005, info_.PlayingTimeText());
  SetItemText(107, info_.comments);
  SetItemText(130, info_.recordingSource);
  SetItemText(106, info_.soundCard);
  SetItemText(108, info_.contents);
  if (root_) {
    SetItemText(121, info_.RecordingDateText());
    SetItemText(102, plat::LoadString(5146));
    SetItemText(120, plat::LoadString(5288));
  } else {
    SetItemText(121, info_.ProcessingDateText());
    SetItemText(120, info_.ToolName());
    // The source shows only the name and extension of the source file, followed by whether that
    // file is a root or a derivative.
    SetItemText(102, plat::FormatText("%s (%s)", PathForText(GetFileNameExt(info_.sourceFile)).c_str(),
                                      info_.sourceIsRoot ? "root" : "derivative"));
    SetItemText(123, info_.ParametersText());
  }
}

void CSoundInfoDlg::OnCommand(unsigned id) {
  // The OK button carries its own id rather than IDOK, so its command has to be routed to OnOK
  // here.
  if (id == kOkId) {
    OnOK();
    return;
  }
  CSkinDialog::OnCommand(id);
}

void CSoundInfoDlg::OnOK() {
  // The fields keep to the sizes of the record's text fields.
  info_.comments = GetItemText(107).substr(0, 1023);
  if (root_) {
    info_.recordingSource = GetItemText(130).substr(0, 31);
    info_.soundCard = GetItemText(106).substr(0, 31);
    info_.contents = GetItemText(108).substr(0, 63);
  }
  EndDialog(IDOK);
}
