/*
 * Builds and registers the dialog templates for the DeHiss/DeNoise General page and the NoisePrint
 * page, and keeps the General page's level combo, fine scroll bar and value field in step. The
 * level combo and the scroll bar each drive the other two controls, through OnLevelChanged and
 * OnScroll. While one of them writes the other controls, syncing_ is raised so that their change
 * signals do not re-enter. OnInitPage derives position and level from the stored value before the
 * first load. A save reads back the combos and the bar position, while value keeps whatever the
 * last scroll or level change set. The NoisePrint page redraws its picture and facts on init and
 * after Select runs the shared chooser.
 */
#include "analysis/FBPropPageDeHiss.h"

#include <QComboBox>
#include <QScrollBar>
#include <algorithm>

#include "restore/NoisePrintDlg.h"

namespace {

DialogTemplate NoiseTemplate(bool deNoise) {
  // Runs before the template that names kPageScrollBarClass for its fine scroll bar is built.
  RegisterPageScrollBar();
  // One builder serves both pages: deNoise picks the template id and the group and value labels,
  // while every control id is the same, so one page class drives either template.
  DialogTemplate t{deNoise ? CFBPropPageDeHiss::kWeightTemplateId : CFBPropPageDeHiss::kGainTemplateId,
                   "General",
                   QSize(400, 250),
                   {},
                   false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    t.controls.push_back({kind, id, text, r, flags, cls});
  };
  add(ControlKind::GroupBox, kNoControlId, deNoise ? "Weight" : "Gain", QRect(10, 8, 380, 90));
  add(ControlKind::Label, kNoControlId, "&Level:", QRect(22, 33, 80, 20));
  add(ControlKind::ComboBox, static_cast<int>(CFBPropPageDeHiss::kLevelId), "", QRect(106, 30, 120, 24));
  add(ControlKind::Label, kNoControlId, deNoise ? "&Weight:" : "&Gain:", QRect(240, 33, 64, 20));
  add(ControlKind::Edit, static_cast<int>(CFBPropPageDeHiss::kValueId), "", QRect(306, 30, 72, 24),
      kCtlReadOnly | kCtlNoTabStop);
  add(ControlKind::Label, kNoControlId, "Fine:", QRect(22, 67, 80, 20));
  add(ControlKind::Custom, static_cast<int>(CFBPropPageDeHiss::kScrollId), "", QRect(106, 68, 272, 16), 0,
      kPageScrollBarClass);
  const char* labels[4] = {"&Smoothing range:", "&Frequency carving:", "Frame si&ze:", "&Overlay:"};
  const unsigned ids[4] = {CFBPropPageDeHiss::kSmoothingId, CFBPropPageDeHiss::kCarvingId,
                           CFBPropPageDeHiss::kFrameSizeId, CFBPropPageDeHiss::kOverlayId};
  // The four option rows are stacked 32 units apart from y = 112, each a label beside its combo.
  for (int i = 0; i < 4; ++i) {
    const int y = 112 + i * 32;
    add(ControlKind::Label, kNoControlId, labels[i], QRect(22, y + 3, 140, 20));
    add(ControlKind::ComboBox, static_cast<int>(ids[i]), "", QRect(166, y, 140, 24));
  }
  return t;
}

DialogTemplate NoisePrintTemplate() {
  DialogTemplate t{CFBPropPageNoisePrint::kTemplateId, "NoisePrint", QSize(400, 250), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0,
                  const char* cls = nullptr) {
    t.controls.push_back({kind, id, text, r, flags, cls});
  };
  add(ControlKind::GroupBox, kNoControlId, "Current noiseprint", QRect(10, 8, 380, 130));
  add(ControlKind::Custom, static_cast<int>(CFBPropPageNoisePrint::kPictureId), "", QRect(22, 34, 132, 54), 0,
      "BitmapBox");
  add(ControlKind::Label, static_cast<int>(CNoisePrintDlg::kNoneId), "none", QRect(166, 34, 200, 18));
  add(ControlKind::Label, static_cast<int>(CNoisePrintDlg::kNameId), "", QRect(22, 100, 356, 18));
  add(ControlKind::Label, static_cast<int>(CNoisePrintDlg::kRateId), "", QRect(166, 34, 200, 18));
  add(ControlKind::Label, static_cast<int>(CNoisePrintDlg::kBitsId), "", QRect(166, 54, 200, 18));
  add(ControlKind::Label, static_cast<int>(CNoisePrintDlg::kChannelsId), "", QRect(166, 74, 200, 18));
  add(ControlKind::SkinButton, static_cast<int>(CFBPropPageNoisePrint::kSelectId), "#@&Select",
      QRect(10, 150, 96, 28));
  return t;
}

// Namespace-scope objects, so the three templates are built and registered when this file's
// statics are initialised.
const DialogTemplateRegistration kGain(NoiseTemplate(false));
const DialogTemplateRegistration kWeight(NoiseTemplate(true));
const DialogTemplateRegistration kPrint(NoisePrintTemplate());

// Fifty points, one per fine position 0..49; both tables rise from first to last, which the
// first-at-or-above search in OnInitPage relies on.
const std::array<float, 50> kGainTable = {
    0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.4f, 2.7f, 3.0f, 3.3f, 3.5f, 3.6f, 3.7f, 3.8f, 3.9f, 4.0f, 4.1f, 4.2f,
    4.3f, 4.4f, 4.5f, 4.6f, 4.7f, 4.8f, 4.9f, 5.0f, 5.1f, 5.2f, 5.3f, 5.4f, 5.5f, 5.6f, 5.7f, 5.8f, 5.9f,
    6.0f, 6.1f, 6.2f, 6.3f, 6.4f, 6.5f, 6.6f, 6.8f, 7.0f, 7.3f, 7.6f, 8.0f, 8.5f, 9.0f, 9.5f, 10.0f};
const std::array<float, 50> kWeightTable = {
    0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f,  0.13f, 0.16f, 0.19f,
    0.22f, 0.25f, 0.3f,  0.35f, 0.4f,  0.45f, 0.5f,  0.6f,  0.7f,  0.8f,  0.9f,  1.0f,  1.2f,
    1.4f,  1.6f,  1.8f,  2.0f,  2.5f,  3.0f,  3.5f,  4.0f,  5.0f,  6.0f,  7.0f,  8.0f,  9.0f,
    10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f, 18.0f, 19.0f, 20.0f};

}  // namespace

const std::array<float, 50>& CFBPropPageDeHiss::Table(bool deNoise) {
  return deNoise ? kWeightTable : kGainTable;
}

int CFBPropPageDeHiss::LevelPosition(int level) {
  // Each level lands inside its own band of ten, so position / 10 gives the level back: Normal (2)
  // is position 24, which is gain 5.0 or weight 1.0. Levels outside 0..4 are clamped.
  static const int kPositions[5] = {4, 14, 24, 34, 45};
  return kPositions[std::clamp(level, 0, 4)];
}

CFBPropPageDeHiss::CFBPropPageDeHiss(bool noise)
    : CFBPropPage(noise ? kWeightTemplateId : kGainTemplateId), deNoise(noise) {
  FillCombo(kLevelId, {"Very small", "Small", "Normal", "Large", "Very large"});
  FillCombo(kSmoothingId, {"Very small", "Small", "Normal", "Large", "Very large"});
  FillCombo(kFrameSizeId, {"Very small", "Small", "Normal", "Large", "Very large"});
  FillCombo(kOverlayId, {"Very small", "Small", "Normal", "Large", "Very large"});
  // Carving has a sixth entry, None, at index 0, so its index is not on the same scale as the
  // other combos.
  FillCombo(kCarvingId, {"None", "Very small", "Small", "Normal", "Large", "Very large"});
  if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(kLevelId)))
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) {
      // Ignored while syncing_ is set, so the page's own SetComboIndex calls do not re-run the
      // level logic.
      if (!syncing_) OnLevelChanged(i);
    });
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollId))) {
    // The range 0..49 matches the table indices, so a bar value indexes the table directly.
    bar->setRange(0, kMaxPosition);
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
      if (!syncing_) OnScroll(v);
    });
  }
}

void CFBPropPageDeHiss::OnInitPage() {
  const auto& t = Table(deNoise);
  // Searches for the first table point at or above the stored value; if the value is above every
  // point, the position stays at the last one, 49. For example, a gain of 3.2 gives position 8
  // (3.3) and level 0.
  position = kMaxPosition;
  for (int i = 0; i <= kMaxPosition; ++i) {
    if (t[static_cast<std::size_t>(i)] >= value) {
      position = i;
      break;
    }
  }
  level = position / 10;
  // The value field then shows the stored value itself, not the table point that was found.
  DoDataExchange(false);
}

bool CFBPropPageDeHiss::DoDataExchange(bool save) {
  if (save) {
    // A save takes the combos and the bar but not value, which holds the table point from the last
    // OnScroll or OnLevelChanged, or the loaded value if neither ran.
    frameSize = ComboIndex(kFrameSizeId);
    carving = ComboIndex(kCarvingId);
    level = ComboIndex(kLevelId);
    overlay = ComboIndex(kOverlayId);
    smoothing = ComboIndex(kSmoothingId);
    if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollId))) position = bar->value();
    return true;
  }
  // Raised so that setting the level combo and the bar does not fire OnLevelChanged or OnScroll,
  // which would replace value with a table point.
  syncing_ = true;
  SetComboIndex(kFrameSizeId, frameSize);
  SetComboIndex(kCarvingId, carving);
  SetComboIndex(kLevelId, level);
  SetComboIndex(kOverlayId, overlay);
  SetComboIndex(kSmoothingId, smoothing);
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollId))) bar->setValue(position);
  SetItemFloat(kValueId, value);
  syncing_ = false;
  return true;
}

void CFBPropPageDeHiss::OnScroll(int pos) {
  // Out-of-range positions are clamped; position 23 gives level 2 and gain 4.9.
  position = std::clamp(pos, 0, kMaxPosition);
  level = position / 10;
  value = Table(deNoise)[static_cast<std::size_t>(position)];
  syncing_ = true;
  SetComboIndex(kLevelId, level);
  // The bar is written back as well, so a clamped position shows where it landed.
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollId))) bar->setValue(position);
  SetItemFloat(kValueId, value);
  syncing_ = false;
}

void CFBPropPageDeHiss::OnLevelChanged(int index) {
  // The combo reports -1 when it is cleared; the fields keep their values then.
  if (index < 0) return;
  level = index;
  // Jumps to the level's fixed position, so any fine setting inside the band is replaced.
  position = LevelPosition(index);
  value = Table(deNoise)[static_cast<std::size_t>(position)];
  syncing_ = true;
  if (auto* bar = qobject_cast<QScrollBar*>(GetDlgItem(kScrollId))) bar->setValue(position);
  SetItemFloat(kValueId, value);
  syncing_ = false;
}

std::function<void(QWidget*)>& CFBPropPageNoisePrint::Chooser() {
  // One chooser shared by every NoisePrint page, empty until something assigns it.
  static std::function<void(QWidget*)> chooser;
  return chooser;
}

CFBPropPageNoisePrint::CFBPropPageNoisePrint() : CFBPropPage(kTemplateId) {
  // The facts in a normal weight, the name as the dialog's font has it.
  for (unsigned id : {CNoisePrintDlg::kRateId, CNoisePrintDlg::kBitsId, CNoisePrintDlg::kChannelsId}) {
    if (QWidget* text = GetDlgItem(id)) {
      QFont font = text->font();
      font.setWeight(QFont::Normal);
      text->setFont(font);
    }
  }
}

void CFBPropPageNoisePrint::OnInitPage() {
  Refresh();
}

void CFBPropPageNoisePrint::Refresh() {
  ShowNoisePrintPicture(*this, kPictureId);
  ShowNoisePrintInfo(*this);
  update();
}

void CFBPropPageNoisePrint::OnCommand(unsigned id) {
  if (id == kSelectId) {
    // Copied first, so the call runs on its own copy even if the chooser is reassigned during it.
    // The picture and facts are refreshed whether or not a chooser ran.
    const std::function<void(QWidget*)> chooser = Chooser();
    if (chooser) chooser(this);
    Refresh();
    return;
  }
  // Every other command goes to the base page.
  CFBPropPage::OnCommand(id);
}
