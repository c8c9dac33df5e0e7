/*
 * Builds and runs the NoisePrint dialog. The layout is registered as a template, and the library
 * object loads its entries at construction. Each button goes through OnCommand to a library
 * operation. After an operation the combo box is refilled and SelectEntry redraws the picture, the
 * facts and the button states from the shared noiseprint state. Library changes are written only
 * by a Close that saves; Cancel and destruction drop them.
 */
#include "restore/NoisePrintDlg.h"

#include <QComboBox>
#include <QFont>
#include <QImage>

#include "platform/StringTable.h"
#include "restore/NoisePrintInfo.h"
#include "restore/NoisePrintNameDlg.h"
#include "restore/NoisePrintPicture.h"
#include "restore/NoisePrintState.h"
#include "restore/WaveWindow.h"
#include "storage/WaveFile.h"
#include "ui/AuditionHost.h"
#include "ui/BitmapBox.h"
#include "ui/Cp1252.h"

namespace {

constexpr unsigned kMsgNone = 5273;

// The "none" label and the rate label share one rectangle, and ShowNoisePrintInfo shows the "none"
// label only when there is no noiseprint to describe.
DialogTemplate NoisePrintTemplate() {
  DialogTemplate t{CNoisePrintDlg::kTemplateId, "NoisePrint", QSize(430, 250), {}, false};
  auto add = [&t](ControlKind kind, unsigned id, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    // An id of 0 becomes kNoControlId, for controls that are never addressed.
    t.controls.push_back({kind, id == 0 ? kNoControlId : static_cast<int>(id), text, r, flags, cls});
  };
  add(ControlKind::GroupBox, 0, "Current noiseprint", QRect(10, 8, 290, 128));
  add(ControlKind::Custom, CNoisePrintDlg::kPictureId, "", QRect(22, 30, 132, 54), 0, "BitmapBox");
  add(ControlKind::Label, CNoisePrintDlg::kNoneId, "none", QRect(166, 30, 126, 18));
  add(ControlKind::Label, CNoisePrintDlg::kNameId, "noname.npt", QRect(22, 94, 270, 20));
  add(ControlKind::Label, CNoisePrintDlg::kRateId, "", QRect(166, 30, 126, 18));
  add(ControlKind::Label, CNoisePrintDlg::kBitsId, "", QRect(166, 48, 126, 18));
  add(ControlKind::Label, CNoisePrintDlg::kChannelsId, "", QRect(166, 66, 126, 18));
  add(ControlKind::SkinButton, CNoisePrintDlg::kTakeId, "#@&Take", QRect(316, 14, 100, 28));
  add(ControlKind::SkinButton, CNoisePrintDlg::kAuditionId, "#@&Audition", QRect(316, 50, 100, 28));
  add(ControlKind::Label, 0, "&Library:", QRect(12, 150, 80, 20));
  add(ControlKind::ComboBox, CNoisePrintDlg::kLibraryId, "", QRect(12, 172, 288, 26));
  add(ControlKind::SkinButton, CNoisePrintDlg::kAddId, "#@A&dd", QRect(316, 100, 100, 28));
  add(ControlKind::SkinButton, CNoisePrintDlg::kRenameId, "#@&Rename", QRect(316, 136, 100, 28));
  add(ControlKind::SkinButton, CNoisePrintDlg::kRemoveId, "#@R&emove", QRect(316, 172, 100, 28));
  add(ControlKind::SkinButton, IDOK, "#@Close", QRect(316, 212, 100, 28), kCtlDefault);
  return t;
}

// Registers the template during static initialisation, before any dialog is created.
const DialogTemplateRegistration kTemplate(NoisePrintTemplate());

void Enable(CSkinDialog& dialog, unsigned id, bool on) {
  if (QWidget* w = dialog.GetDlgItem(id)) w->setEnabled(on);
}

}  // namespace

// Converts the palette-indexed bitmap to RGB32, flipping its bottom-up rows. An index outside the
// palette is drawn black.
QPixmap NoisePrintPixmap(const IndexedBitmap& bitmap) {
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  for (int row = 0; row < bitmap.height; ++row) {
    // Bottom-up rows: row 0 is the bottom line of the image.
    const int y = bitmap.height - 1 - row;
    for (int x = 0; x < bitmap.width; ++x) {
      const std::uint8_t index = bitmap.At(x, row);
      const IndexedBitmap::Rgb c = index < bitmap.palette.size() ? bitmap.palette[index] : IndexedBitmap::Rgb{0, 0, 0};
      image.setPixel(x, y, qRgb(c.r, c.g, c.b));
    }
  }
  return QPixmap::fromImage(image);
}

void ShowNoisePrintPicture(CSkinDialog& dialog, unsigned id) {
  auto* box = qobject_cast<CBitmapBox*>(dialog.GetDlgItem(id));
  if (!box) return;
  const NoisePrintState& state = NoisePrints();
  // Without a present noiseprint there is no bitmap, and the empty pixmap clears the box.
  std::unique_ptr<IndexedBitmap> bitmap = state.current.present ? MakeNoisePrintBitmap(state.current) : nullptr;
  box->SetBitmap(bitmap ? NoisePrintPixmap(*bitmap) : QPixmap());
  box->update();
}

void ShowNoisePrintInfo(CSkinDialog& dialog) {
  const NoisePrintState& state = NoisePrints();
  const NoisePrintFacts facts = GetNoisePrintInfo(state);
  // The shown name is the state's frameName, or the facts' name when that is empty; it is blank
  // when "none" is shown.
  std::string name = facts.showNone ? std::string() : state.frameName;
  if (!facts.showNone && name.empty()) name = facts.name;
  dialog.SetItemText(CNoisePrintDlg::kNameId, name);
  dialog.SetItemText(CNoisePrintDlg::kRateId, facts.rate);
  dialog.SetItemText(CNoisePrintDlg::kBitsId, facts.bits);
  dialog.SetItemText(CNoisePrintDlg::kChannelsId, facts.channels);
  if (QWidget* none = dialog.GetDlgItem(CNoisePrintDlg::kNoneId)) {
    none->setVisible(facts.showNone);
    if (facts.showNone) dialog.SetItemText(CNoisePrintDlg::kNoneId, plat::LoadString(kMsgNone));
  }
  // The three facts in normal weight.
  for (unsigned id : {CNoisePrintDlg::kRateId, CNoisePrintDlg::kBitsId, CNoisePrintDlg::kChannelsId}) {
    if (QWidget* w = dialog.GetDlgItem(id)) {
      QFont font = w->font();
      font.setWeight(QFont::Normal);
      w->setFont(font);
    }
  }
}

CNoisePrintDlg::CNoisePrintDlg(IAuditionHost* host, IWaveWindow* window, QWidget* parent,
                               const std::string& folder, Player player)
    : CSkinDialog(kTemplateId, parent, true),
      host_(host),
      window_(window),
      folder_(folder),
      player_(std::move(player)),
      library_(NoisePrints(), folder) {
  SetHelpContext(kHelpId);
  EnsureNoisePrintSampleFile(folder_);
  library_.Load();
  // activated fires only on a user's choice, so the setCurrentIndex calls in FillCombo and
  // SelectEntry do not re-enter OnLibrarySelect.
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibraryId)))
    connect(combo, &QComboBox::activated, this, [this](int) { OnLibrarySelect(); });
}

// Ended in any way but a saved Close (its modal loop ended from outside), the dialog leaves
// no sample file behind for an entry that was not saved.
CNoisePrintDlg::~CNoisePrintDlg() {
  library_.DropChanges();
}

bool CNoisePrintDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  FillCombo();
  SelectEntry(NoisePrints().selectedIndex);
  // Take needs both an audition host and a wave window; OnTake checks the same two again.
  Enable(*this, kTakeId, host_ != nullptr && window_ != nullptr);
  return true;
}

void CNoisePrintDlg::FillCombo() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibraryId));
  if (!combo) return;
  combo->clear();
  for (int i = 0; i < library_.GetCount(); ++i)
    combo->addItem(FromCp1252(library_.GetEntry(i).name));
  // After a refill no entry is shown until SelectEntry sets one.
  combo->setCurrentIndex(-1);
}

void CNoisePrintDlg::SelectEntry(int index) {
  library_.SelectEntry(index);
  // An index outside the library, such as -1, blanks the combo; the library still receives that
  // index.
  const bool stored = index >= 0 && index < library_.GetCount();
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibraryId))) combo->setCurrentIndex(stored ? index : -1);
  ShowSelection();
}

void CNoisePrintDlg::ShowSelection() {
  const bool present = NoisePrints().current.present != 0;
  ShowNoisePrintInfo(*this);
  ShowNoisePrintPicture(*this, kPictureId);
  // Rename and Remove need combo text that names an entry, Add needs a present current noiseprint,
  // and Audition needs a sample file.
  const bool selected = SelectedComboEntry() >= 0;
  Enable(*this, kRenameId, selected);
  Enable(*this, kRemoveId, selected);
  Enable(*this, kAddId, present);
  Enable(*this, kAuditionId, library_.HasAuditionSample());
}

int CNoisePrintDlg::SelectedComboEntry() const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibraryId));
  if (!combo || combo->currentIndex() < 0) return -1;
  return library_.FindByName(ToCp1252(combo->currentText()));
}

void CNoisePrintDlg::OnCommand(unsigned id) {
  switch (id) {
    case kTakeId: OnTake(); return;
    case kAuditionId: OnAudition(); return;
    case kAddId: OnAdd(); return;
    case kRenameId: OnRename(); return;
    case kRemoveId: OnRemove(); return;
    default: CSkinDialog::OnCommand(id);
  }
}

void CNoisePrintDlg::OnTake() {
  if (!host_ || !window_) return;
  std::int64_t lo = -1;
  std::int64_t hi = -1;
  hi = host_->GetSelection(lo, hi);
  // Without a marked block Take only says so: the chosen entry stays chosen.
  const bool hasBlock = CNoisePrintLibrary::HasTakeBlock(window_, lo, hi);
  library_.Take(window_, lo, hi, {});
  // After a Take with a block, the combo shows no entry.
  if (hasBlock) SelectEntry(-1);
}

void CNoisePrintDlg::OnAudition() {
  if (!library_.HasAuditionSample()) return;
  const std::string path = library_.SampleFilePath(0);
  CWaveFile sample;
  WAVEFILEHEADER header;
  std::int64_t frames = 0;
  // frames stays 0 when the sample cannot be opened or its header read, and then nothing plays.
  if (sample.Open(path, OF_READ) && sample.GetHeader(&header)) frames = sample.GetLength();
  sample.Close();
  if (frames <= 0) return;
  // The host plays the whole sample, frames 0 to frames - 1; without a host the player callback
  // gets the frame count.
  if (host_)
    host_->PlayOtherFile(path, 0, frames - 1, this);
  else if (player_)
    player_(path, frames, this);
  // Focus goes back to the Audition button so that it can be pressed again.
  if (QWidget* button = GetDlgItem(kAuditionId)) button->setFocus();
}

bool CNoisePrintDlg::AskName(bool rename, std::string& name) {
  CNoisePrintNameDlg dialog(rename, this);
  if (dialog.DoModal() != IDOK) return false;
  name = dialog.GetName();
  return true;
}

void CNoisePrintDlg::OnAdd() {
  if (!library_.CanAdd()) return;
  std::string name;
  if (!AskName(false, name)) return;
  // A refused Add leaves the combo and the selection unchanged.
  if (!library_.Add(name)) return;
  FillCombo();
  // A new entry is appended, so it is the last one.
  SelectEntry(library_.GetCount() - 1);
}

void CNoisePrintDlg::OnRename() {
  const int index = SelectedComboEntry();
  if (index < 0) return;
  std::string name;
  if (!AskName(true, name)) return;
  if (!library_.Rename(index, name)) return;
  FillCombo();
  // After a rename the combo shows no entry.
  SelectEntry(-1);
}

void CNoisePrintDlg::OnRemove() {
  const int index = SelectedComboEntry();
  if (index < 0 || library_.GetCount() == 0) return;
  library_.Remove(index);
  FillCombo();
  // The same index is chosen again. Removing entry 0 of three shows the former entry 1, while
  // removing the last entry shows none, because the index then equals the count.
  SelectEntry(index);
}

void CNoisePrintDlg::OnLibrarySelect() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLibraryId));
  if (!combo) return;
  SelectEntry(library_.FindByName(ToCp1252(combo->currentText())));
}

void CNoisePrintDlg::OnOK() {
  // A failed write keeps the dialog open for another try; a save refused over a library file
  // that could not be read is reported and ends it, as a completed one does.
  if (!library_.Save()) return;
  EndDialog(IDOK);
}

void CNoisePrintDlg::OnCancel() {
  // Pending changes are dropped before the dialog closes, so Cancel never saves them.
  library_.DropChanges();
  CSkinDialog::OnCancel();
}
