/*
 * Shows a three-dimensional spectrogram of the window's soundfile: F frames spaced zoom
 * milliseconds apart around the cursor, each a 64-point spectrum drawn as one row of a surface
 * plot. The constructor copies the shared spectrum and view settings into members, replaced once
 * by a settings file when one is pending. OnInitDialog, which Run calls before exec, sets the
 * controls, then SetupTimeRange lays out the frame grid and BuildSurface computes every frame.
 * Controls change members and rebuild through those two in that order, since FramePosition reads
 * the grid; OnOK writes the members back and moves the window cursor.
 */
#include "analysis/SpectralViewDlg.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSlider>
#include <algorithm>

#include "analysis/AnalysisControls.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/SpectrumEngine.h"
#include "analysis/SpectrumSettingsDlg.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"
#include "ui/ControlClasses.h"
#include "ui/MiniWave.h"
#include "ui/SpinControl.h"
#include "ui/SurfacePlotCtrl.h"

using namespace analysis_ui;

namespace {

constexpr unsigned kMsgTooShort = 5339, kMsgTitle = 5340, kLeftTitle = 5161, kRightTitle = 5160;
constexpr unsigned kCmdSpectrum = 40042;
// Points per spectrum: the surface's columns and the slider's 0..63 range, with column 0 the top
// frequency.
constexpr int kPoints = 64;  // W
constexpr unsigned kOverview = 1127, kSurface = 1126, kSlider = 1150;
constexpr unsigned kFrameEdit = 1129, kFrameSpin = 1128, kZoomEdit = 1148, kZoomSpin = 1145;
constexpr unsigned kScaleEdit = 1058, kScaleSpin = 1146, kTimeText = 1151, kFrequencyText = 1147;
constexpr unsigned kOverlapIndicator = 1155, kNormalize = 1153;

DialogTemplate ViewTemplate() {
  DialogTemplate t{CSpectralViewDlg::kTemplate, "Spectral View", QSize(680, 516), {}, false};
  auto add = [&t](ControlKind kind, int id, const char* text, QRect r, unsigned flags = 0) {
    t.controls.push_back({kind, id, text, r, flags});
  };
  add(ControlKind::Label, kTimeText, "10023 msec", QRect(10, 80, 120, 18));
  add(ControlKind::Label, kNoControlId, "Fra&me:", QRect(150, 80, 46, 18));
  add(ControlKind::Edit, kFrameEdit, "", QRect(198, 77, 46, 22));
  add(ControlKind::GroupBox, kNoControlId, "Channel", QRect(500, 100, 170, 46));
  add(ControlKind::RadioButton, 1135, "&Left", QRect(512, 120, 66, 18));
  add(ControlKind::RadioButton, 1136, "Rig&ht", QRect(584, 120, 70, 18));
  add(ControlKind::GroupBox, kNoControlId, "View", QRect(500, 150, 170, 98));
  add(ControlKind::SkinButton, 1123, "$BMP_3DSP_TOP", QRect(570, 166, 30, 24));
  add(ControlKind::SkinButton, 1125, "$BMP_3DSP_LEFT", QRect(536, 192, 30, 24));
  add(ControlKind::SkinButton, 1130, "$BMP_3DSP_CENTER", QRect(570, 192, 30, 24));
  add(ControlKind::SkinButton, 1025, "$BMP_3DSP_RIGHT", QRect(604, 192, 30, 24));
  add(ControlKind::SkinButton, 1124, "$BMP_3DSP_DOWN", QRect(570, 218, 30, 24));
  add(ControlKind::GroupBox, kNoControlId, "Cross-section", QRect(500, 252, 170, 66));
  add(ControlKind::RadioButton, 1137, "N&one", QRect(512, 272, 66, 18));
  add(ControlKind::RadioButton, 1138, "&Time", QRect(584, 272, 70, 18));
  add(ControlKind::RadioButton, 1139, "F&req.", QRect(512, 294, 66, 18));
  add(ControlKind::GroupBox, kNoControlId, "Frequency", QRect(500, 322, 170, 64));
  add(ControlKind::Label, kFrequencyText, "11025", QRect(508, 364, 64, 18), kCtlRight);
  add(ControlKind::Label, kNoControlId, "Hz", QRect(576, 364, 24, 18));
  add(ControlKind::GroupBox, kNoControlId, "Method", QRect(500, 390, 170, 46));
  add(ControlKind::RadioButton, 1143, "&FFT", QRect(512, 410, 60, 18));
  add(ControlKind::RadioButton, 1144, "&AR", QRect(584, 410, 60, 18));
  add(ControlKind::Label, kNoControlId, "&Zoom:", QRect(10, 448, 42, 18));
  add(ControlKind::Edit, kZoomEdit, "", QRect(54, 445, 48, 22));
  add(ControlKind::Label, kNoControlId, "ms", QRect(124, 448, 22, 18));
  add(ControlKind::SkinButton, 1152, "#BMP_3DSP_CHECKOK", QRect(148, 442, 34, 28));
  add(ControlKind::CheckBox, kNormalize, "&Normalize", QRect(190, 447, 92, 18));
  // Disabled: it only displays, through the alternate image that UpdateOverlap sets, whether
  // frames overlap.
  add(ControlKind::SkinButton, kOverlapIndicator, "*BMP_SPECTRUM3D_FCI", QRect(286, 442, 34, 28), kCtlDisabled);
  add(ControlKind::SkinButton, 1055, "#BMP_CENTER", QRect(328, 442, 34, 28));
  add(ControlKind::SkinButton, 1056, "#BMP_3DSP_PGLEFT", QRect(366, 442, 34, 28));
  add(ControlKind::SkinButton, 1057, "#BMP_3DSP_PGRIGHT", QRect(404, 442, 34, 28));
  add(ControlKind::Label, kNoControlId, "Scal&e:", QRect(500, 448, 42, 18));
  add(ControlKind::Edit, kScaleEdit, "", QRect(544, 445, 42, 22));
  add(ControlKind::SkinButton, 1149, "#BMP_SPECTRUM2", QRect(10, 480, 44, 28));
  add(ControlKind::SkinButton, 1047, "#BMP_PRINTER", QRect(60, 480, 44, 28));
  add(ControlKind::SkinButton, 1045, "#@&Settings", QRect(482, 480, 90, 28));
  add(ControlKind::SkinButton, 1, "#@&Close", QRect(580, 480, 90, 28), kCtlDefault);
  return t;
}

const DialogTemplateRegistration kView(ViewTemplate());

// Doubles upwards, halves downwards, within minimum..maximum.
int DoubleOrHalve(int value, int code, int minimum, int maximum) {
  // Computed in long long so doubling a large value cannot overflow before the clamp, and any code
  // other than SB_LINEUP halves: scale 24 up gives 48, clamped to 32, and 1 down gives 0, clamped
  // to 1.
  const long long next = code == SB_LINEUP ? 2LL * value : value / 2;
  return static_cast<int>(std::clamp<long long>(next, minimum, maximum));
}

}  // namespace

CSpectralViewDlg::CSpectralViewDlg(IAnalysisWindow* window, QWidget* parent, const std::string& folder)
    : CSkinDialog(kTemplate, parent, false), window_(window) {
  RegisterAnalysisArtwork();
  SetHelpContext(kHelpId);
  // Without a window the path is empty, the rate 0 and the file mono; OnInitDialog then refuses to
  // start.
  path_ = window ? window->GetPathName() : std::string();
  rate_ = window ? window->GetSampleRate() : 0;
  stereo_ = window && window->IsStereo();
  const SpectrumSettings& spectrum = GetSpectrumSettings();
  SpectralViewSettings& view = GetSpectralViewSettings();
  fftFrameIndex_ = spectrum.fftFrameIndex;
  arFrameIndex_ = spectrum.arFrameIndex;
  arOrderIndex_ = spectrum.arOrderIndex;
  windowing_ = spectrum.windowing;
  linear_ = spectrum.linear;
  dbMinIndex_ = spectrum.dbMinIndex;
  crossSection_ = view.crossSection;
  zoom_ = view.zoom;
  scale_ = view.scale;
  methodFft_ = view.methodFft;
  normalize_ = view.normalize;
  channel_ = view.channel;
  // The pending flag is cleared before the load, so the file is read at most once even when
  // loading fails. Loaded values replace the copied ones, while frame count and frequency marking
  // go straight into the shared view settings.
  if (view.settingsFilePending) {
    view.settingsFilePending = 0;
    SpectrumFileValues v;
    if (CSpectrumSettingsFile::Load(CSpectrumSettingsFile::PathIn(folder), &v)) {
      fftFrameIndex_ = v.fftFrameIndex;
      arFrameIndex_ = v.arFrameIndex;
      arOrderIndex_ = v.arOrderIndex;
      windowing_ = v.windowing;
      linear_ = v.linear;
      dbMinIndex_ = v.dbMinIndex;
      methodFft_ = v.methodFft;
      view.frames = v.frames;
      view.frequencyMarking = v.frequencyMarking;
      zoom_ = v.zoom;
    }
  }

  // The custom controls.
  overview_ = new CMiniWave(this);
  SetControlId(overview_, kOverview);
  overview_->setGeometry(10, 8, 660, 64);
  // A click in the overview sets the frame as coming from it, so the frame edit is updated; focus
  // then moves to that edit.
  connect(overview_, &CMiniWave::cursorChanged, this, [this](int position) {
    SetFrame(position, true);
    if (QWidget* edit = GetDlgItem(kFrameEdit)) edit->setFocus();
  });
  surface_ = new CSurfacePlotCtrl(this);
  SetControlId(surface_, kSurface);
  surface_->setGeometry(10, 106, 480, 330);
  slider_ = new QSlider(Qt::Horizontal, this);
  SetControlId(slider_, kSlider);
  slider_->setGeometry(508, 340, 154, 22);
  // The slider runs against the columns: position p shows column 63 − p.
  slider_->setRange(0, kPoints - 1);
  connect(slider_, &QSlider::actionTriggered, this, [this](int action) { OnSlider(action); });
  // A release is handled as a non-move action, so the final column is set rather than moved.
  connect(slider_, &QSlider::sliderReleased, this, [this] { OnSlider(QAbstractSlider::SliderNoAction); });
  struct SpinPlace {
    unsigned id;
    QRect rect;
  };
  for (const SpinPlace& s : {SpinPlace{kFrameSpin, QRect(245, 77, 16, 22)}, SpinPlace{kZoomSpin, QRect(103, 445, 16, 22)},
                             SpinPlace{kScaleSpin, QRect(587, 445, 16, 22)}}) {
    auto* spin = new CSpinControl(this);
    SetControlId(spin, static_cast<int>(s.id));
    spin->setGeometry(s.rect);
    // The spin's id is captured so that one handler serves all three spins.
    connect(spin, &CSpinControl::vscroll, this, [this, id = s.id, spin](int code) {
      OnSpin(id, code);
      spin->Acknowledge(1, 0);
    });
    spins_.push_back(spin);
  }
  MakeRadioGroup(*this, {1135, 1136});
  MakeRadioGroup(*this, {1137, 1138, 1139});
  MakeRadioGroup(*this, {1143, 1144});
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(kFrameEdit))) {
    connect(edit, &QLineEdit::textEdited, this, [this, edit] {
      bool ok = false;
      const int frame = edit->text().toInt(&ok);
      // A typed frame applies at once only when it parses, lies in 0 .. F − 1 and differs from the
      // current one; other text waits for Validate.
      if (ok && frame >= 0 && frame < GetSpectralViewSettings().frames && frame != current_) SetFrame(frame, false);
    });
  }
}

CSpectralViewDlg::~CSpectralViewDlg() = default;

// Linear look-up among the three spins; null for any other id.
CSpinControl* CSpectralViewDlg::Spin(unsigned id) const {
  for (CSpinControl* spin : spins_) {
    if (ControlId(spin) == static_cast<int>(id)) return spin;
  }
  return nullptr;
}

int CSpectralViewDlg::Run() {
  // A failed initialisation (no window, or a file too short for the grid) returns IDCANCEL without
  // showing the dialog.
  if (!OnInitDialog()) return IDCANCEL;
  return exec();
}

bool CSpectralViewDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  if (!window_) return false;
  // A stereo window showing one channel: the view follows it.
  const unsigned hidden = window_->GetHiddenChannels();
  if (!stereo_) {
    channel_ = 0;
    EnableItem(*this, 1135, false);
    EnableItem(*this, 1136, false);
  } else if (hidden == 1 || hidden == 2) {
    followWindow_ = true;
    channel_ = hidden == 1 ? 1 : 0;
  }
  SetChecked(*this, channel_ == 0 ? 1135 : 1136, true);
  // The stored cross-section is clamped to 0..2 before it picks one of the three radio ids.
  SetChecked(*this, 1137 + static_cast<unsigned>(std::clamp(crossSection_, 0, 2)), true);
  SetChecked(*this, methodFft_ ? 1143 : 1144, true);
  SetChecked(*this, kNormalize, normalize_);
  SetItemInt(kZoomEdit, zoom_);
  SetItemInt(kScaleEdit, scale_);
  overview_->SetChannel(channel_);
  UpdateTitle();
  // SetupTimeRange can end the dialog, in which case the surface is never built.
  if (!SetupTimeRange()) return false;
  BuildSurface();
  return true;
}

void CSpectralViewDlg::UpdateTitle() {
  std::string name = path_;
  if (window_ && !window_->FullPathNames()) {
    // Both separators are accepted; only the file name is kept unless the window shows full path
    // names.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  std::string title = plat::FormatText(plat::LoadString(kMsgTitle).c_str(), name.c_str());
  if (stereo_) title += plat::LoadString(channel_ == 0 ? kLeftTitle : kRightTitle);
  setWindowTitle(QString::fromStdString(title));
}

int CSpectralViewDlg::FrameSize() const {
  // The frame length depends on the method: the FFT index for FFT, the AR index for AR.
  return FrameSizeFromIndex(methodFft_ ? fftFrameIndex_ : arFrameIndex_);
}

// Frame i lies i × zoom milliseconds after the grid's start, converted to a sample: zoom 10 puts
// frame 3 at start + 30 ms.
std::int64_t CSpectralViewDlg::FramePosition(int frame) const {
  return GridSample(rate_, grid_.startMs + static_cast<std::int64_t>(frame) * zoom_);
}

bool CSpectralViewDlg::SetupTimeRange() {
  const SpectralViewSettings& view = GetSpectralViewSettings();
  // The grid is laid out around the window cursor; it may change the zoom, or report the file too
  // short.
  grid_ = ComputeSpectrogramGrid(window_->GetCursorPos(), window_->GetLength(), rate_, view.frames, zoom_);
  if (grid_.tooShort) {
    ShowErrorId(kMsgTooShort);
    // ended_ makes OnCommand ignore any command that still arrives.
    ended_ = true;
    EndDialog(IDCANCEL);
    return false;
  }
  if (grid_.zoom != zoom_) {
    zoom_ = grid_.zoom;
    SetItemInt(kZoomEdit, zoom_);
  }
  current_ = grid_.currentFrame;
  // The overview shows only the grid's span, with one cursor step per frame and the scale as its
  // gain.
  overview_->LoadFromFile(path_.c_str(), static_cast<int>(grid_.startSample), static_cast<int>(grid_.endSample));
  overview_->SetCount(view.frames);
  overview_->SetGain(scale_);
  overview_->SetCursor(current_);
  UpdateOverlap();
  PumpMessages();
  return true;
}

void CSpectralViewDlg::UpdateOverlap() {
  const bool overlap = FramesOverlap(rate_, zoom_, FrameSize());
  // Returns early only when both the cached flag and the button's image already match.
  if (overlap == overlap_ && IsButtonAlternate(kOverlapIndicator) == overlap) return;
  overlap_ = overlap;
  SetButtonAlternate(kOverlapIndicator, overlap);
  if (QWidget* button = GetDlgItem(kOverlapIndicator)) button->update();
}

bool CSpectralViewDlg::BuildSurface() {
  const int frames = GetSpectralViewSettings().frames;
  // Row-major: frame i's values start at i × 64.
  std::vector<double> values(static_cast<std::size_t>(frames) * kPoints, kSilentPower);
  // One request fills four output arrays, of which only one is copied for each frame.
  std::vector<double> outputs[4];
  for (auto& o : outputs) o.assign(kPoints, kSilentPower);
  SpectrogramRequest request;
  request.fftFrame = FrameSizeFromIndex(fftFrameIndex_);
  request.arFrame = FrameSizeFromIndex(arFrameIndex_);
  request.arOrderIndex = arOrderIndex_;
  request.points = kPoints;
  request.fftOn = methodFft_ ? 1 : 0;
  request.arOn = methodFft_ ? 0 : 1;
  request.windowing = windowing_;
  for (int k = 0; k < 4; ++k) request.outputs[k] = outputs[k].data();
  // The array read is 0 for FFT or 2 for AR, plus the channel when stereo.
  const int chosen = (methodFft_ ? 0 : 2) + (stereo_ ? channel_ : 0);
  for (int i = 0; i < frames; ++i) {
    request.position = FramePosition(i);
    // A frame that was not computed keeps the floor value in its row.
    if (!ComputeSpectrogramFrame(window_, &request)) continue;
    std::copy(outputs[chosen].begin(), outputs[chosen].end(), values.begin() + static_cast<std::ptrdiff_t>(i) * kPoints);
  }
  std::vector<double> heights;
  BuildSpectrogramMatrix(values, frames, kPoints, normalize_ != 0, linear_ != 0, dbMinIndex_, &factor_, &factorKnown_,
                         &heights);
  surface_->SetSize(frames, kPoints);
  for (int i = 0; i < frames; ++i) {
    for (int j = 0; j < kPoints; ++j) surface_->SetCell(i, j, heights[static_cast<std::size_t>(i) * kPoints + j], 0);
  }
  // The frame count may have changed in the settings, so the current frame is clamped into it.
  current_ = std::clamp(current_, 0, frames - 1);
  surface_->SetCurrentRow(current_, false);
  surface_->SetSectionMode(crossSection_);
  surface_->m_traceStyle = GetSpectralViewSettings().frequencyMarking;
  // The frequency column is shared; a negative value means none has been chosen, so it is taken
  // from the spectrum marker and then kept in range.
  int& column = GetSpectralViewSettings().frequencyColumn;
  if (column < 0) column = FrequencyColumnFromMarker(SpectrumMarkerColumn(), kPoints);
  column = std::clamp(column, 0, kPoints - 1);
  surface_->SetCursorColumn(column);
  surface_->Recompute();
  RefreshFields();
  return true;
}

void CSpectralViewDlg::RefreshFields() {
  SetItemInt(kFrameEdit, current_);
  SetItemInt(kZoomEdit, zoom_);
  SetItemInt(kScaleEdit, scale_);
  slider_->setValue(kPoints - 1 - surface_->CursorColumn());
  RefreshFrequency();
  RefreshTime();
}

void CSpectralViewDlg::RefreshTime() {
  // Time of the current frame in seconds; a zero rate shows 0.
  const double seconds = rate_ > 0 ? static_cast<double>(FramePosition(current_)) / rate_ : 0.0;
  SetItemText(kTimeText, plat::FormatText("%6.3f", seconds) + " sec");
  // The frame spin's range is the frames shown, 0..F-1, its position the current frame.
  if (CSpinControl* spin = Spin(kFrameSpin))
    spin->SetText(QStringLiteral("0,%1,%2").arg(GetSpectralViewSettings().frames - 1).arg(current_));
}

void CSpectralViewDlg::RefreshFrequency() {
  // A marker column, when set (0 or more), takes precedence over the cursor column.
  const int column = surface_->MarkerColumn() >= 0 ? surface_->MarkerColumn() : surface_->CursorColumn();
  // Column 0 is half the rate and column 63 is 0 Hz: at 44100 Hz, column 21 reads 22050 × 42 / 63
  // = 14700 Hz.
  const double f = rate_ / 2.0 * (kPoints - 1 - column) / (kPoints - 1);
  SetItemText(kFrequencyText, plat::FormatText("%6.0f", f));
}

void CSpectralViewDlg::SetFrame(int frame, bool fromOverview) {
  const int frames = GetSpectralViewSettings().frames;
  frame = std::clamp(frame, 0, frames - 1);
  const bool changed = frame != current_;
  current_ = frame;
  // A frame from the overview only needs the edit updated; from anywhere else the overview cursor
  // follows. The surface row and the time refresh on a change, and always when the overview sent
  // the frame.
  if (!fromOverview) overview_->SetCursor(frame);
  if (fromOverview) SetItemInt(kFrameEdit, frame);
  if (changed || fromOverview) {
    surface_->SetCurrentRow(current_, true);
    RefreshTime();
  }
}

bool CSpectralViewDlg::Validate() {
  const int frames = GetSpectralViewSettings().frames;
  int frame = current_;
  // Zoom (1..1000) and scale (1..32) are written straight into the members; the frame goes to a
  // local so that a changed value is applied through SetFrame.
  if (!ReadIntFields(*this, {{kFrameEdit, 0, frames - 1, &frame}, {kZoomEdit, 1, 1000, &zoom_}, {kScaleEdit, 1, 32, &scale_}}))
    return false;
  if (frame != current_) SetFrame(frame, false);
  return true;
}

void CSpectralViewDlg::Recentre(bool validate) {
  // The zoom is saved before Validate so that the cursor lands on the grid built with it, even
  // when the edit holds a new zoom.
  const int zoom = zoom_;
  if (validate && !Validate()) return;
  window_->MoveCursor(GridSample(rate_, grid_.startMs + static_cast<std::int64_t>(current_) * zoom));
  if (validate) PumpMessages();
  // Rebuilds the grid and surface around the moved cursor.
  if (!SetupTimeRange()) return;
  BuildSurface();
}

void CSpectralViewDlg::OnOK() {
  if (!Validate()) return;
  // The window cursor is left at the current frame's position before the settings are stored.
  window_->MoveCursor(FramePosition(current_));
  SpectrumSettings& spectrum = GetSpectrumSettings();
  spectrum.fftFrameIndex = fftFrameIndex_;
  spectrum.arFrameIndex = arFrameIndex_;
  spectrum.arOrderIndex = arOrderIndex_;
  spectrum.windowing = windowing_;
  spectrum.linear = linear_;
  spectrum.dbMinIndex = dbMinIndex_;
  SpectralViewSettings& view = GetSpectralViewSettings();
  view.crossSection = crossSection_;
  view.zoom = zoom_;
  view.scale = scale_;
  view.methodFft = methodFft_;
  view.normalize = normalize_;
  view.channel = channel_;
  EndDialog(IDOK);
}

void CSpectralViewDlg::OnSlider(int action) {
  const int column = kPoints - 1 - slider_->sliderPosition();
  // While the thumb is dragged the column is moved; any other action, including the release, sets
  // it.
  if (action == QAbstractSlider::SliderMove && slider_->isSliderDown()) {
    surface_->MoveCursorColumn(column);
  } else {
    surface_->SetCursorColumn(column);
  }
  // The column is kept in the shared settings for later views.
  GetSpectralViewSettings().frequencyColumn = surface_->CursorColumn();
  RefreshFrequency();
}

void CSpectralViewDlg::OnSpin(unsigned spin, int code) {
  if (spin == kScaleSpin) {
    bool invalid = false;
    // The scale is read from the edit and doubled or halved within 1..32; only the overview's gain
    // follows, and the surface is not rebuilt.
    scale_ = DoubleOrHalve(static_cast<int>(GetItemInt(kScaleEdit, &invalid)), code, 1, 32);
    SetItemInt(kScaleEdit, scale_);
    overview_->SetGain(scale_);
  } else if (spin == kZoomSpin) {
    // Validated before, so a typed zoom is the one doubled or halved, and after, so the frame
    // still fits; the cursor then moves to the current frame and the grid and surface are rebuilt.
    if (!Validate()) return;
    zoom_ = DoubleOrHalve(zoom_, code, 1, 1000);
    SetItemInt(kZoomEdit, zoom_);
    if (!Validate()) return;
    window_->MoveCursor(FramePosition(current_));
    PumpMessages();
    if (SetupTimeRange()) BuildSurface();
  } else if (spin == kFrameSpin) {
    // Up moves one frame later and SetFrame clamps; for this source SetFrame leaves the edit
    // alone, so the edit is set here.
    SetFrame(current_ + (code == SB_LINEUP ? 1 : -1), false);
    SetItemInt(kFrameEdit, current_);
  }
}

void CSpectralViewDlg::OnCommand(unsigned id) {
  // After SetupTimeRange has ended the dialog, commands are ignored.
  if (ended_) return;
  switch (id) {
    case 1123:
      // Tilt moves in steps of 5 from 5 up to 80 and turn from -70 to 70; the centre button
      // restores tilt 30 and turn -30.
      if (surface_->m_tiltDeg < 80) surface_->m_tiltDeg += 5;
      surface_->Recompute();
      return;
    case 1124:
      if (surface_->m_tiltDeg > 5) surface_->m_tiltDeg -= 5;
      surface_->Recompute();
      return;
    case 1125:
      if (surface_->m_turnDeg > -70) surface_->m_turnDeg -= 5;
      surface_->Recompute();
      return;
    case 1025:
      if (surface_->m_turnDeg < 70) surface_->m_turnDeg += 5;
      surface_->Recompute();
      return;
    case 1130:
      surface_->m_tiltDeg = 30;
      surface_->m_turnDeg = -30;
      surface_->Recompute();
      return;
    case 1137:
    case 1138:
    case 1139:
      if (!Validate()) return;
      // Radio ids 1137..1139 map to section modes 0..2.
      crossSection_ = static_cast<int>(id - 1137);
      surface_->SetSectionMode(crossSection_);
      surface_->Recompute();
      return;
    case 1135:
    case 1136:
      if (!Validate()) return;
      channel_ = id == 1135 ? 0 : 1;
      overview_->SetChannel(channel_);
      BuildSurface();
      // Mirrors the mapping in OnInitDialog: channel 0 sets the hidden value 2, channel 1 sets 1.
      if (followWindow_) window_->SetHiddenChannels(channel_ == 0 ? 2u : 1u);
      UpdateTitle();
      return;
    case 1143:
    case 1144:
      if (!Validate()) return;
      methodFft_ = id == 1143;
      BuildSurface();
      // The frame length depends on the method, so the overlap indicator is rechecked after the
      // rebuild.
      UpdateOverlap();
      return;
    case 1152:
      Recentre(true);
      return;
    case 1055:
      Recentre(false);
      return;
    case 1056:
    case 1057:
      // The first or last frame is set through the overview and read back, then the view is
      // recentred without validating the fields.
      overview_->SetCursor(id == 1056 ? 0 : GetSpectralViewSettings().frames - 1);
      current_ = overview_->GetCursor();
      Recentre(false);
      return;
    case kNormalize:
      if (!Validate()) return;
      normalize_ = IsChecked(*this, kNormalize);
      // Only switching on rebuilds; switching off leaves the surface as drawn until the next
      // rebuild.
      if (normalize_) BuildSurface();
      return;
    case 1149: {
      if (!Validate()) return;
      // Column and window are taken before OnOK ends the dialog; afterwards the column becomes the
      // spectrum marker and the spectrum command is posted to the window.
      const int column = surface_->CursorColumn();
      IAnalysisWindow* window = window_;
      OnOK();
      PumpMessages();
      SpectrumMarkerColumn() = MarkerFromFrequencyColumn(column, kPoints);
      window->PostCommand(kCmdSpectrum);
      return;
    }
    case 1047:
      OnPrint();
      return;
    case 1045:
      OnSettings();
      return;
    default:
      CSkinDialog::OnCommand(id);
  }
}

void CSpectralViewDlg::OnSettings() {
  if (!Validate()) return;
  SpectralViewSettings& view = GetSpectralViewSettings();
  SpectrumFileValues v;
  v.methodFft = methodFft_;
  v.linear = linear_;
  v.dbMinIndex = dbMinIndex_;
  v.fftFrameIndex = fftFrameIndex_;
  v.arFrameIndex = arFrameIndex_;
  v.windowing = windowing_;
  v.arOrderIndex = arOrderIndex_;
  v.frames = view.frames;
  v.zoom = zoom_;
  v.frequencyMarking = view.frequencyMarking;
  // The settings dialog works on a copy, so any answer but IDOK leaves the view unchanged.
  CSpectrumSettingsDlg settings(v, this);
  if (settings.DoModal() != IDOK) return;
  v = settings.Values();
  methodFft_ = v.methodFft;
  linear_ = v.linear;
  dbMinIndex_ = v.dbMinIndex;
  fftFrameIndex_ = v.fftFrameIndex;
  arFrameIndex_ = v.arFrameIndex;
  windowing_ = v.windowing;
  arOrderIndex_ = v.arOrderIndex;
  view.frames = v.frames;
  zoom_ = v.zoom;
  view.frequencyMarking = v.frequencyMarking;
  // The method radio and fields are refreshed, then the grid and surface are rebuilt, since frame
  // count and zoom may have changed.
  SetChecked(*this, methodFft_ ? 1143 : 1144, true);
  RefreshFields();
  if (SetupTimeRange()) BuildSurface();
}

bool CSpectralViewDlg::PrintTo(QPrinter& printer) {
  printer.setDocName(QString::fromStdString(path_));
  QPainter dc;
  if (!dc.begin(&printer)) return false;
  const QRect page = dc.viewport();
  const QSize client = surface_->size();
  if (client.width() <= 0 || client.height() <= 0) return false;
  // One scale fits the surface into the page while keeping its aspect, and the offsets centre it:
  // page 4800 × 6400 with surface 480 × 330 gives scale 10 and offsets 0 and 1550.
  const double scale = std::min(static_cast<double>(page.width()) / client.width(),
                                static_cast<double>(page.height()) / client.height());
  surface_->m_printScale = scale;
  surface_->m_printOffsetX = static_cast<int>((page.width() - client.width() * scale) / 2);
  surface_->m_printOffsetY = static_cast<int>((page.height() - client.height() * scale) / 2);
  surface_->Draw(dc, true);
  QFont font = dc.font();
  font.setPixelSize(std::max(10, page.height() / 60));
  dc.setFont(font);
  dc.setPen(Qt::black);
  // The title's bottom edge sits half the page's excess height above the page bottom: 6400 − (6400
  // − 4800) / 2 = 5600 on that page, with text 106 pixels high.
  const int y = page.height() - (page.height() - std::min(page.width(), page.height())) / 2;
  const QString title = QString::fromStdString(plat::FormatText("Spectral view: %s", path_.c_str()));
  dc.drawText(QRect(0, y - 2 * font.pixelSize(), page.width(), 2 * font.pixelSize()), Qt::AlignHCenter | Qt::AlignBottom,
              title);
  return dc.end();
}

void CSpectralViewDlg::OnPrint() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // Only whole-document printing to a printer is offered.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}
