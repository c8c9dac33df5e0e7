// shell_gallery <folder>: renders the main frame with a wave window on a generated stereo
// soundfile to PNG files in the folder, so that the window can be looked at without a
// display: the whole file in one view, a zoomed-in view with a selection, and markers with
// the frame range; and the Synchronization, Go to, markers and Set/Remove Frame dialogs, the
// settings dialogs, the colour settings, the about boxes, the help window, the hint line and
// the Toolbox dialogs.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/NoiseDlg.h"
#include "restore/NoisePrintDlg.h"
#include "restore/NoisePrintNameDlg.h"
#include "shell/dialogs/AboutPictureDlg.h"
#include "shell/dialogs/AboutTextDlg.h"
#include "shell/dialogs/AuthorsDlg.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/dialogs/ColorSettingsDlg.h"
#include "shell/dialogs/DeleteTreeFileDlg.h"
#include "shell/wavewnd/FileInfoDlg.h"
#include "shell/binarywnd/FindBitsDlg.h"
#include "shell/wavewnd/FrameDlg.h"
#include "shell/soundwnd/GoToDlg.h"
#include "shell/dialogs/HardwareDlg.h"
#include "shell/dialogs/InfoDlg.h"
#include "shell/wavewnd/RecordDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/wavewnd/MarkerDlg.h"
#include "shell/dialogs/SetupDlg.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/dialogs/SoundTreeDlg.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/dialogs/SyncDlg.h"
#include "shell/wavewnd/TreeNameDlg.h"
#include "shell/binarywnd/VisibleBitsDlg.h"
#include "shell/wavewnd/WaveToolContext.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DerivedFiles.h"
#include "storage/DetFile.h"
#include "storage/ProcessRecord.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "toolbox/BandPassDlg.h"
#include "toolbox/BandStopDlg.h"
#include "toolbox/CrossfadeDlg.h"
#include "toolbox/FadeDlg.h"
#include "toolbox/HighPassDlg.h"
#include "toolbox/LowPassDlg.h"
#include "toolbox/NotchDlg.h"
#include "toolbox/ScaleDlg.h"
#include "tests/support/TestFiles.h"
#include "ui/FileDialog.h"
#include "ui/HelpWindow.h"
#include "ui/BitmapBox.h"
#include "ui/OverViewLite.h"
#include "ui/PresetNameDlg.h"
#include "ui/QtUserServices.h"
#include "ui/SharedFonts.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 6;

// Left: four plucked notes (a quick attack, an exponential decay) of 440, 550, 660 and
// 880 Hz, one every 1.5 s. Right: a 220 Hz tone that swells in and fades out over the whole
// file with a slow tremolo, so that the two bands look different at every resolution.
std::vector<std::int16_t> StereoTones() {
  const int frames = kRate * kSeconds;
  const double twoPi = 2 * std::numbers::pi;
  const double notes[] = {440, 550, 660, 880};
  std::vector<std::int16_t> samples;
  samples.reserve(static_cast<std::size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const int note = std::min(static_cast<int>(t / 1.5), 3);
    const double since = t - note * 1.5;
    const double attack = std::min(since / 0.01, 1.0);
    const double left = 0.9 * attack * std::exp(-since * 2.5) * std::sin(twoPi * notes[note] * since);
    const double swell = std::sin(std::numbers::pi * t / kSeconds);
    const double tremolo = 0.75 + 0.25 * std::sin(twoPi * 2 * t);
    const double right = 0.7 * swell * swell * tremolo * std::sin(twoPi * 220 * t);
    samples.push_back(static_cast<std::int16_t>(std::lround(left * 32767)));
    samples.push_back(static_cast<std::int16_t>(std::lround(right * 32767)));
  }
  return samples;
}

bool Save(QWidget* widget, const QString& folder, const char* name) {
  QCoreApplication::processEvents();
  const QString path = folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (widget->grab().save(path)) return true;
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shell_gallery <folder>\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  CreateSharedFonts();
  // Message boxes are recorded instead of shown, so that nothing waits for an answer.
  plat::RecordingUserServices user;
  testing_support::TempDir dir;  // the soundfile and the frame's settings

  const std::string path = dir.File("tones.wav");
  testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                            .Format(2, 16, kRate)
                                            .Data(testing_support::Samples16(StereoTones()))
                                            .Build());

  CSoundWindowFactory factory;
  auto frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  frame->resize(1000, 640);
  auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
  if (!wave) {
    std::fprintf(stderr, "could not open %s\n", path.c_str());
    return 1;
  }
  wave->setGeometry(QRect(QPoint(10, 10), frame->MdiArea()->viewport()->size() - QSize(20, 20)));
  QCoreApplication::processEvents();

  // The whole file in one view, the cursor at the second note.
  const std::int64_t length = wave->GetLength();
  wave->SetResolution(static_cast<int>(length / wave->GetColumnCount() + 1));
  wave->SetDisplayStart(0, 0);
  wave->SetCursorPos(kRate * 3 / 2, true, false, false);
  bool ok = Save(frame.get(), folder, "wave_whole_file");

  // Zoomed in on the onset of the third note, a few periods selected after it.
  const std::int64_t onset = kRate * 3;
  wave->SetResolution(2);
  wave->SetDisplayStart(onset - 200, 0);
  wave->SelectRange(onset + 100, onset + 700);
  wave->SetCursorPos(onset + 700, true, false, false);
  ok = Save(frame.get(), folder, "wave_zoomed_selection") && ok;

  // The Synchronization dialog: Custom with two items, and Full (the items greyed, kept).
  for (const auto& [set, name] : {std::pair<std::uint16_t, const char*>{0x0011, "sync_dialog_custom"},
                                  std::pair<std::uint16_t, const char*>{0x8005, "sync_dialog_full"}}) {
    std::uint16_t edited = set;
    CSyncDlg dialog(edited, frame.get());
    dialog.OnInitDialog();
    dialog.show();
    ok = Save(&dialog, folder, name) && ok;
  }
  // The settings dialogs, the colours, the about boxes, the help window and the hint line.
  {
    SetupSettings values;
    CSetupDlg setup(frame.get(), values, frame.get());
    setup.OnInitDialog();
    ok = Save(&setup, folder, "setup_dialog") && ok;
    CHardwareDlg hardware("/home/user/recordings/2024 sessions/a folder with a long name/of the second side",
                          CHardwareDlg::FreeSpaceText(123456789012), CHardwareDlg::AvailableMemoryBytes(), -1, -1,
                          frame.get());
    hardware.OnInitDialog();
    ok = Save(&hardware, folder, "hardware_dialog") && ok;
    ColorPresetsInMemory().loaded = true;
    ColorPresetsInMemory().presets = {{"Paper", "Night"}, {kDefaultColorSet, kDefaultColorSet}};
    CColorSettingsDlg colours(*frame, frame.get());
    colours.OnInitDialog();
    ok = Save(&colours, folder, "color_settings_dialog") && ok;
    std::string name;
    CPresetNameDlg presetName(&name, frame.get(), false);
    ok = Save(&presetName, folder, "preset_name_dialog") && ok;
    CAuthorsDlg authors(frame.get());
    ok = Save(&authors, folder, "about_authors_dialog") && ok;
    CAboutPictureDlg picture(frame.get());
    ok = Save(&picture, folder, "about_picture_dialog") && ok;
    CAboutTextDlg text(frame.get());
    ok = Save(&text, folder, "about_text_dialog") && ok;
  }
  // The File info dialog with the Register button (a wave window's) and without (Info).
  for (bool offer : {true, false}) {
    WAVEFILEHEADER header;
    header.channels = 2;
    header.sampleRate = 44100;
    header.blockAlign = 4;
    header.bytesPerSecond = 176400;
    header.dataSize = 3221225472u;
    header.riffSize = header.dataSize + 36;
    CFileInfoDlg info(frame.get(), header, "/home/user/recordings/2024 sessions/KLAVIE00.WAV", offer);
    info.OnInitDialog();
    ok = Save(&info, folder, offer ? "file_info_register" : "file_info") && ok;
  }
  // Registration: the tree name dialog and the Copy or Rename question.
  {
    CTreeNameDlg name("KLAVIE", frame.get());
    name.OnInitDialog();
    ok = Save(&name, folder, "tree_name_dialog") && ok;
    CSkinDialog copyOrRename(272, frame.get(), true);
    copyOrRename.OnInitDialog();
    ok = Save(&copyOrRename, folder, "register_copy_or_rename") && ok;
  }
  // The Record dialog: a new mono recording at rest, a stereo one with loud levels and a clip,
  // a modification of the stereo file (format greyed) at an Other rate, and the alternate
  // Record picture of a recording under way.
  {
    SetupSettings values;
    {
      LastRecordFormat() = {};
      CRecordDlg record(dir.File("new.wav"), nullptr, true, true, values, frame.get());
      record.OnInitDialog();
      ok = Save(&record, folder, "record_dialog_new_mono") && ok;
    }
    {
      LastRecordFormat() = {false, 44100, 22050, 16};
      CRecordDlg record(dir.File("loud.wav"), nullptr, true, false, values, frame.get());
      record.OnInitDialog();
      record.ShowLevels(10, 11, false, true);
      record.SetButtonAlternate(CRecordDlg::kRecord, true);
      ok = Save(&record, folder, "record_dialog_stereo_levels") && ok;
    }
    {
      CRecordDlg record(path, nullptr, false, true, values, frame.get());
      record.OnInitDialog();
      record.ShowLevels(6, 4, false, false);
      ok = Save(&record, folder, "record_dialog_modify") && ok;
    }
    LastRecordFormat() = {};
  }
  // Blue background and green grid through the colour settings, with the hint line of Strip.
  ColorSet colours = kDefaultColorSet;
  colours[0] = 0x402000;
  colours[2] = 0x008000;
  ApplyColors(*frame, colours);
  frame->OnMenuSelect(808, 0, {});
  ok = Save(frame.get(), folder, "frame_colours_and_hint") && ok;
  ApplyColors(*frame, kDefaultColorSet);
  frame->OnMenuSelect(0, CMainMDIFrame::kMenuClosed, {});
  for (const char* topic : {"index", "20030", "20051"}) {
    frame->ShowHelpTopic(topic);
    if (CHelpWindow* help = CHelpWindow::Current())
      ok = Save(help, folder, (std::string("help_") + topic).c_str()) && ok;
  }

  // Markers on the whole file: two numbered markers, two click markers and the frame range.
  wave->SetResolution(static_cast<int>(length / wave->GetColumnCount() + 1));
  wave->SetDisplayStart(0, 0);
  wave->ClearSelection();
  wave->SetMarker(kRate * 3 / 4, 0, 0, false);
  wave->SetMarker(kRate * 9 / 2, 0, 1, false);
  wave->SetMarker(kRate * 3, 4096, 0, true);
  wave->SetMarker(kRate * 5, 4096, 1, true);
  wave->SetFrameRange(kRate * 2, kRate * 5 / 2);
  wave->SetCursorPos(kRate * 9 / 4, true, false, false);
  ok = Save(frame.get(), folder, "wave_markers_and_frame") && ok;
  // The Go to dialog.
  {
    CGoToDlg dialog(*wave, frame.get());
    dialog.OnInitDialog();
    dialog.SetItemText(CGoToDlg::kEditId, "1:02.5");
    dialog.show();
    ok = Save(&dialog, folder, "goto_dialog") && ok;
  }
  // The markers dialogs, one after the other (only one exists at a time).
  for (const auto& [click, name] : {std::pair{false, "markers_dialog"}, std::pair{true, "click_markers_dialog"}}) {
    CMarkerDlg::Open(*wave, click, frame.get());
    if (CMarkerDlg* dialog = CMarkerDlg::Instance()) {
      ok = Save(dialog, folder, name) && ok;
      dialog->OnOK();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // The Set/Remove Frame dialog on the window, and without one ("File too short.").
  CFrameDlg::Open(*wave, frame.get());
  if (CFrameDlg* dialog = CFrameDlg::Instance()) {
    ok = Save(dialog, folder, "frame_dialog") && ok;
    dialog->SetWindow(nullptr, false);
    ok = Save(dialog, folder, "frame_dialog_no_window") && ok;
    dialog->OnCancel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The Toolbox dialogs on the wave window's soundfile.
  {
    CWaveToolContext context(*wave, frame.get());
    const CIirFilterDlg::Source source{wave->GetPathName(), kRate, wave->GetCursor(), wave->GetLength(), false};
    std::string output = "/music/RESULT.WAV";
    CIirFilterParams one = RememberedIirParams(kIirLowPass);
    CIirFilterParams band = RememberedIirParams(kIirBandPass);
    CIirFilterParams notch = RememberedIirParams(kIirNotch);
    CIirFilterParams stop = RememberedIirParams(kIirBandStop);
    CLowPassDlg low(context, source, &one, &output, frame.get());
    CHighPassDlg high(context, source, &one, &output, frame.get());
    CBandPassDlg bandPass(context, source, &band, &output, frame.get());
    CNotchDlg notchDlg(context, source, &notch, &output, frame.get());
    CBandStopDlg bandStop(context, source, &stop, &output, frame.get());
    const std::pair<CIirFilterDlg*, const char*> filters[] = {{&low, "toolbox_lowpass"},
                                                              {&high, "toolbox_highpass"},
                                                              {&bandPass, "toolbox_bandpass"},
                                                              {&notchDlg, "toolbox_notch"},
                                                              {&bandStop, "toolbox_bandstop"}};
    for (const auto& [dialog, name] : filters) {
      dialog->OnInitDialog();
      dialog->show();
      ok = Save(dialog, folder, name) && ok;
    }
    float factor = 1.0f;
    CScaleDlg scale(&factor, false, [] { return 16384; }, frame.get());
    scale.OnInitDialog();
    scale.show();
    scale.OnFindGain();
    ok = Save(&scale, folder, "toolbox_scale") && ok;
    for (int direction : {kFadeIn, kFadeOut}) {
      CFadeDlg fade(context, {wave->GetFile(), wave->GetPathName(), nullptr, nullptr}, direction, frame.get());
      fade.OnInitDialog();
      if (direction == kFadeOut) {
        qobject_cast<QAbstractButton*>(fade.GetDlgItem(CFadeDlg::kLog))->click();
        fade.SetItemText(CFadeDlg::kLevel, "-30");
        fade.OnLevelChange();
      }
      fade.show();
      ok = Save(&fade, folder, direction == kFadeIn ? "toolbox_fade_in" : "toolbox_fade_out") && ok;
    }
    for (bool linear : {true, false}) {
      CCrossfadeDlg crossfade(context, {wave->GetFile(), wave->GetPathName(), 1000},
                              {wave->GetFile(), "/music/second take.wav", 1000}, frame.get());
      crossfade.OnInitDialog();
      if (!linear) qobject_cast<QAbstractButton*>(crossfade.GetDlgItem(CCrossfadeDlg::kLog))->click();
      crossfade.show();
      ok = Save(&crossfade, folder, linear ? "toolbox_crossfade_linear" : "toolbox_crossfade_log") && ok;
      crossfade.OnCancel();
    }
  }

  // The detection file beside the soundfile: clicks of both channels with marked blocks,
  // shown under the wave window in a binary window with four rows, bits 1 and 2 active.
  const std::string detPath = dir.File("tones.det");
  {
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(length), 0);
    for (std::int64_t p = 300; p < length; p += 2311) flags[static_cast<std::size_t>(p)] |= 2;
    for (std::int64_t p = 1100; p < length; p += 3907) flags[static_cast<std::size_t>(p)] |= 8;
    for (std::int64_t p = kRate; p < kRate + 4000; ++p) flags[static_cast<std::size_t>(p)] |= 4;
    for (std::int64_t p = kRate * 4; p < kRate * 4 + 9000; ++p) flags[static_cast<std::size_t>(p)] |= 16;
    CDetFile det;
    det.Open(detPath, OF_CREATE | OF_READWRITE);
    det.Write(flags.data(), static_cast<std::int32_t>(flags.size()));
    det.Close();
  }
  wave->ClearSelection();
  auto* binary = dynamic_cast<CBinaryWnd*>(frame->OpenSoundWindow(detPath, true));
  if (!binary) {
    std::fprintf(stderr, "could not open %s\n", detPath.c_str());
    return 1;
  }
  const QSize area = frame->MdiArea()->viewport()->size();
  wave->setGeometry(QRect(0, 0, area.width(), area.height() / 2));
  binary->setGeometry(QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
  QCoreApplication::processEvents();
  binary->SetActiveBit(1, true);
  binary->SetActiveBit(2, true);
  binary->SetResolution(static_cast<int>(length / binary->GetColumnCount() + 1));
  binary->SetDisplayStart(0, 0);
  binary->SelectRange(kRate * 2, kRate * 3);
  binary->SetCursorPos(kRate + 1000, true, false, false);
  ok = Save(frame.get(), folder, "binary_window") && ok;
  binary->SetResolution(4);
  binary->SetDisplayStart(kRate * 4 - 300, 0);
  binary->ClearSelection();
  binary->SetCursorPos(kRate * 4 + 100, true, false, false);
  binary->OnCommand(CBinaryWnd::kCmdSetBitsMode);
  ok = Save(binary, folder, "binary_window_zoomed_paint_mode") && ok;
  binary->OnCommand(CBinaryWnd::kCmdNormalMode);

  CFindBitsDlg* find = CFindBitsDlg::Open(binary);
  ok = find && Save(find, folder, "find_bits_dialog") && ok;
  if (find) find->SetTarget(nullptr);
  ok = find && Save(find, folder, "find_bits_dialog_no_target") && ok;
  CFindBitsDlg::CloseInstance();
  {
    std::uint16_t mask = 0x1E;
    CVisibleBitsDlg dialog(mask, frame.get());
    dialog.OnInitDialog();
    dialog.show();
    ok = Save(&dialog, folder, "visible_bits_dialog") && ok;
  }
  {
    // The Soundtree dialog on a small family: a marked node, a node marked deleted and a
    // file open in a window; the first question of its Delete; and RUBO-Eye.
    const auto node = [&dir](int n) { return dir.File("TONES_0" + std::to_string(n) + ".WAV"); };
    for (int n = 0; n < 4; ++n) QFile::copy(QString::fromStdString(path), QString::fromStdString(node(n)));
    CSoundInfo rootInfo;
    rootInfo.rootFlag = 1;
    rootInfo.UpdateFromWave(node(0));
    rootInfo.Save(dir.File("TONES_00.INF"));
    CSoundTree tree;
    tree.Open(node(0));
    RegisterDerivedFile(node(0), node(1), 5, nullptr, true, &tree);
    RegisterDerivedFile(node(1), node(2), 3, nullptr, true, &tree);
    RegisterDerivedFile(node(0), node(3), 10, nullptr, true, &tree);
    tree.CycleMark(1);
    tree.CycleMark(3);
    tree.CycleMark(3);
    frame->OpenSoundWindow(node(2), false);
    CSoundTreeDlg treeDialog(*frame, tree, tree.GetSfmPath(), frame.get());
    treeDialog.OnInitDialog();
    treeDialog.List()->setCurrentRow(1);
    treeDialog.show();
    ok = Save(&treeDialog, folder, "soundtree_dialog") && ok;
    CDeleteTreeFileDlg deleteDialog(node(3), frame.get());
    deleteDialog.OnInitDialog();
    deleteDialog.show();
    ok = Save(&deleteDialog, folder, "delete_tree_file_dialog") && ok;
    // The info record of a processed node: its parameters over several lines, comments
    // with a line break; and the root's record.
    CSoundInfo nodeInfo;
    nodeInfo.Load(dir.File("TONES_02.INF"));
    nodeInfo.AddHistoryEntry(5, *CreateProcessRecord(5));
    nodeInfo.AddHistoryEntry(10, *CreateProcessRecord(10));
    nodeInfo.AddLocalOperation(16);
    nodeInfo.comments = "Second transfer of the tape.\r\nLeft channel weaker.";
    CSoundInfoDlg nodeDialog(nodeInfo, frame.get());
    nodeDialog.show();
    ok = Save(&nodeDialog, folder, "sound_info_derived_dialog") && ok;
    CSoundInfoDlg rootDialog(rootInfo, frame.get());
    rootDialog.show();
    ok = Save(&rootDialog, folder, "sound_info_root_dialog") && ok;
    // The rest of what the Soundtree command shows: its Open dialog, the Info form of a root
    // and of a derived node, and its messages.
    {
      CFileDialog open(CFileDialog::Kind::Open, frame.get(), QString::fromStdString(plat::LoadString(5095)),
                       "sfm", dir.Path(), {kSoundTreeFilter}, 1, kFileButtonPlay | kFileButtonInfo);
      open.resize(640, 420);
      open.show();
      ok = Save(&open, folder, "soundtree_open_dialog") && ok;
    }
    for (int n : {0, 2}) {
      CSoundInfo shownInfo;
      shownInfo.Load(dir.File("TONES_0" + std::to_string(n) + ".INF"));
      shownInfo.comments = "Transfer of the second side, stylus 65 um.";
      CSoundInfoDlg info(shownInfo, &treeDialog);
      info.OnInitDialog();
      info.show();
      ok = Save(&info, folder, n == 0 ? "soundtree_info_root" : "soundtree_info_derived") && ok;
    }
    {
      CQtUserServices boxes;
      const struct {
        const char* name;
        std::string text;
        unsigned style;
      } messages[] = {
          {"soundtree_delete_question", plat::FormatText(plat::LoadString(5032).c_str(), node(3).c_str()),
           plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2},
          {"soundtree_root_not_empty", plat::LoadString(5005), plat::MB_OK | plat::MB_ICONSTOP},
          {"soundtree_file_deleted", plat::LoadString(5094), plat::MB_OK | plat::MB_ICONSTOP},
      };
      for (const auto& m : messages) {
        QTimer::singleShot(0, [&ok, &folder, name = m.name] {
          if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ok = Save(shown, folder, name) && ok;
            shown->done(0);
          }
        });
        boxes.MessageBox(m.text, m.style);
      }
    }
    frame->ActivateWindow(wave);
    CInfoDlg eye(*frame, frame.get());
    eye.OnInitDialog();
    eye.ShowInfo('C');
    eye.show();
    ok = Save(&eye, folder, "rubo_eye_dialog") && ok;
  }

  {
    // DeNoise and DeHiss in their four forms, the NoisePrint dialog and its name dialog.
    RegisterBitmapBoxClass();
    RegisterOverViewLiteClass();
    CNoiseSettings settings;
    struct Form {
      bool deHiss, test;
      const char* name;
    };
    for (const Form& f : {Form{false, false, "denoise_dialog"}, Form{true, false, "dehiss_dialog"},
                          Form{false, true, "denoise_test_dialog"}, Form{true, true, "dehiss_test_dialog"}}) {
      CNoiseDlg dialog(wave, nullptr, &settings, f.deHiss, f.test, frame.get());
      dialog.SetOutputPath(dir.File("RESULT.WAV"));
      dialog.OnInitDialog();
      ok = Save(&dialog, folder, f.name) && ok;
    }
    CNoisePrintDlg noisePrint(wave, nullptr, frame.get(), frame->SettingsFolder());
    noisePrint.OnInitDialog();
    ok = Save(&noisePrint, folder, "noiseprint_dialog") && ok;
    CNoisePrintNameDlg noisePrintName(false, frame.get());
    ok = Save(&noisePrintName, folder, "noiseprint_name_dialog") && ok;
  }

  for (const auto& message : user.Messages()) std::fprintf(stderr, "message: %s\n", message.text.c_str());
  return ok && user.Messages().empty() ? 0 : 1;
}
