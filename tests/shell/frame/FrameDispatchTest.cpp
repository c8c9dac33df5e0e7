// The frame's dispatch through its command routine: play commands to a wave window and
// detection-bit commands to a binary window, the restoration and Toolbox rows with their
// messages, checks, picks and hooks, the registration question, Repeat last filter and
// Playlist.

#include <QMdiSubWindow>
#include <map>
#include <string>
#include <vector>

#include "platform/StringTable.h"
#include "shell/common/CommandIds.h"
#include "storage/PathUtil.h"
#include "tests/shell/FakeSoundWindow.h"

namespace shell_test {
namespace {

using Hook = FrameToolHooks::Hook FrameToolHooks::*;

// Every tool row: its command, its hook and its name for the record of calls.
struct Row {
  unsigned id;
  Hook hook;
  const char* name;
};
const Row kRows[] = {
    {40048, &FrameToolHooks::deClick, "deClick"},
    {40051, &FrameToolHooks::deClickTest, "deClickTest"},
    {40049, &FrameToolHooks::reTouch, "reTouch"},
    {40047, &FrameToolHooks::deNoise, "deNoise"},
    {40053, &FrameToolHooks::deNoiseTest, "deNoiseTest"},
    {40050, &FrameToolHooks::deHiss, "deHiss"},
    {40054, &FrameToolHooks::deHissTest, "deHissTest"},
    {40055, &FrameToolHooks::noisePrint, "noisePrint"},
    {40056, &FrameToolHooks::duplicate, "duplicate"},
    {40072, &FrameToolHooks::resampleOrder, "resampleOrder"},
    {40073, &FrameToolHooks::resample, "resample"},
    {40074, &FrameToolHooks::adjustSampleRate, "adjustSampleRate"},
    {40075, &FrameToolHooks::trimLength, "trimLength"},
    {40004, &FrameToolHooks::compare, "compare"},
    {40025, &FrameToolHooks::mix, "mix"},
    {40013, &FrameToolHooks::lowPass, "lowPass"},
    {40016, &FrameToolHooks::highPass, "highPass"},
    {40018, &FrameToolHooks::bandPass, "bandPass"},
    {40052, &FrameToolHooks::bandStop, "bandStop"},
    {40020, &FrameToolHooks::notch, "notch"},
    {40022, &FrameToolHooks::equalize, "equalize"},
    {40028, &FrameToolHooks::split, "split"},
    {40029, &FrameToolHooks::unite, "unite"},
    {40032, &FrameToolHooks::wavToRaw, "wavToRaw"},
    {40041, &FrameToolHooks::crossfade, "crossfade"},
};

class FrameDispatchTest : public FrameFixture {
 protected:
  FrameDispatchTest() {
    factory.script.commands = {cmd::kPlayAll};
    factory.script.binaryCommands = {217};
  }

  // Fills every hook with a recorder of "name:file of the window".
  void FillHooks() {
    for (const Row& row : kRows) {
      frame->Tools().*(row.hook) = [this, name = std::string(row.name)](ISoundWindow& source) {
        calls.push_back(name + ":" + GetFileNameExt(source.GetPathName()));
      };
    }
    frame->Tools().registerFile = [this](ISoundWindow& source) {
      calls.push_back("register:" + GetFileNameExt(source.GetPathName()));
    };
  }
  std::vector<std::string> MessageIds() const {
    std::vector<std::string> texts;
    for (const auto& message : user.Messages()) texts.push_back(message.text);
    return texts;
  }
  static std::string Text(unsigned id) { return plat::LoadString(id); }
  void Minimise(FakeSoundWindow* window) {
    window->showMinimized();
    Pump();
  }

  std::vector<std::string> calls;
};

// Which window got the command, or the message shown; "" for nothing at all.
std::string Outcome(const std::map<std::string, FakeSoundWindow*>& windows, const plat::RecordingUserServices& user,
                    unsigned id) {
  std::string out;
  for (const auto& [name, window] : windows) {
    for (unsigned run : window->commandsRun)
      if (run == id) out += name + " ";
  }
  for (const auto& message : user.Messages()) out += "msg:" + message.text + " ";
  return out;
}

TEST_F(FrameDispatchTest, PlayCommandsFromABinaryWindowReachTheRightWaveWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> waves;  // the first becomes the source
    bool dropSource;
    const char* iconic;  // a wave window to minimise, or ""
    const char* expected;
  };
  const Case cases[] = {
      {"no wave window", {}, false, "", ""},
      {"the only wave window", {"a.wav"}, false, "", "a.wav "},
      {"the only wave window, iconic", {"a.wav"}, false, "a.wav", ""},
      {"the companion, in another letter case", {"a.wav", "take.wav"}, false, "", "take.wav "},
      {"no companion: the source", {"a.wav", "b.wav"}, false, "", "a.wav "},
      {"no companion, no source", {"a.wav", "b.wav"}, true, "", "msg:Select the soundfile window before using this command. "},
      {"the companion is iconic", {"a.wav", "take.wav"}, false, "take.wav",
       "msg:Select the soundfile window before using this command. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    std::map<std::string, FakeSoundWindow*> windows;
    for (const std::string& name : c.waves) windows[name] = Open(File(name));
    if (c.dropSource) frame->SetSource(nullptr);
    if (*c.iconic) Minimise(windows[c.iconic]);
    FakeSoundWindow* binary = Open(File("take.det"), true);
    frame->ActivateWindow(binary);
    user.Clear();
    frame->OnCommand(cmd::kPlayAll);
    EXPECT_EQ(Outcome(windows, user, cmd::kPlayAll), c.expected);
    // With a wave window active, that window takes the command itself.
    if (!c.waves.empty() && !*c.iconic) {
      FakeSoundWindow* last = windows[c.waves.back()];
      last->commandsRun.clear();
      frame->ActivateWindow(last);
      frame->OnCommand(cmd::kPlayAll);
      EXPECT_EQ(last->commandsRun, std::vector<unsigned>{cmd::kPlayAll});
    }
  }
}

TEST_F(FrameDispatchTest, BitCommandsFromAWaveWindowReachTheRightBinaryWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> binaries;
    bool destination;  // d.wav is the destination: its working detection file is d.DET
    const char* expected;
  };
  const char* select = "msg:Select the binary window before using this command. ";
  const Case cases[] = {
      {"no binary window", {}, false, ""},
      {"the only binary window", {"x.det"}, false, "x.det "},
      {"the companion of the active wave window", {"x.det", "a.det"}, false, "a.det "},
      {"the working detection window, in another letter case", {"x.det", "d.det"}, true, "d.det "},
      {"no working window without a destination", {"x.det", "d.det"}, false, select},
      {"neither", {"x.det", "y.det"}, true, select},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    FakeSoundWindow* source = Open(File("a.wav"));
    if (c.destination) frame->SetDestination(Open(File("d.wav")));
    std::map<std::string, FakeSoundWindow*> windows;
    for (const std::string& name : c.binaries) windows[name] = Open(File(name), true);
    frame->ActivateWindow(source);
    user.Clear();
    frame->OnCommand(217);
    EXPECT_EQ(Outcome(windows, user, 217), c.expected);
  }
}

TEST_F(FrameDispatchTest, ARowWithoutItsHookStaysDisabled) {
  Open(File("a.wav"));
  EXPECT_FALSE(frame->IsCommandEnabled(40048));
  EXPECT_FALSE(frame->IsCommandEnabled(cmd::kRepeatFilter));
  frame->OnCommand(40048);
  EXPECT_TRUE(user.Messages().empty());
  FillHooks();
  for (const Row& row : kRows) EXPECT_TRUE(frame->IsCommandEnabled(row.id)) << row.id;
  EXPECT_TRUE(frame->IsCommandEnabled(cmd::kRepeatFilter));
  frame->Tools().equalize = nullptr;
  EXPECT_FALSE(frame->IsCommandEnabled(cmd::kRepeatFilter));
}

TEST_F(FrameDispatchTest, EachRowWithoutItsWindowsSaysSoAndCallsNothing) {
  FillHooks();
  // No window at all: the row's message, the pick's "Select the source file." for the rows
  // that leave it to the pick, and nothing for Adjust sample rate.
  const std::map<unsigned, unsigned> noSource = {
      {40048, 5012}, {40051, 5012}, {40049, 5012}, {40047, 5037}, {40053, 5037}, {40050, 5210},
      {40054, 5210}, {40055, 5259}, {40056, 5259}, {40072, 5259}, {40073, 5259}, {40074, 0},
      {40075, 5259}, {40004, 5077}, {40025, 5078}, {40013, 5259}, {40016, 5259}, {40018, 5259},
      {40052, 5259}, {40020, 5259}, {40022, 5259}, {40028, 5080}, {40029, 5081}, {40032, 5082},
      {40041, 5083}};
  for (const Row& row : kRows) {
    user.Clear();
    frame->OnCommand(row.id);
    const unsigned id = noSource.at(row.id);
    EXPECT_EQ(MessageIds(), id ? std::vector<std::string>{Text(id)} : std::vector<std::string>{}) << row.id;
  }
  EXPECT_TRUE(calls.empty());
  // A source without a destination: the two-file rows refuse.
  Open(File("a.wav"));
  for (unsigned id : {40004u, 40025u, 40029u, 40041u}) {
    user.Clear();
    frame->OnCommand(id);
    EXPECT_EQ(MessageIds().size(), 1u) << id;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(FrameDispatchTest, RowsPickTheirFilesAndCallTheirHookOnTheSource) {
  FillHooks();
  FakeSoundWindow* source = Open(File("a.wav"));
  FakeSoundWindow* destination = Open(File("b.wav"));
  frame->SetDestination(destination);
  frame->ActivateWindow(source);
  frame->OnCommand(40056);  // Duplicate: pick, working names, hook, destination activated
  EXPECT_EQ(calls, std::vector<std::string>{"duplicate:a.wav"});
  EXPECT_EQ(frame->m_pProcSource, source);
  EXPECT_EQ(frame->m_pProcDestWnd, destination);
  EXPECT_EQ(frame->m_strProcDestName, destination->GetPathName());
  EXPECT_EQ(frame->WorkingWaveName(), destination->GetPathName());
  EXPECT_EQ(frame->ActiveSoundWindow(), destination);
  // Unite activates the source after its hook; Compare before it.
  frame->OnCommand(40029);
  EXPECT_EQ(frame->ActiveSoundWindow(), source);
  frame->ActivateWindow(destination);
  frame->Tools().compare = [&](ISoundWindow&) { calls.push_back(frame->ActiveSoundWindow() == source ? "src" : "?"); };
  frame->OnCommand(40004);
  EXPECT_EQ(calls.back(), "src");
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(FrameDispatchTest, ReTouchChecksItsWindowsInOrder) {
  FillHooks();
  EXPECT_EQ((frame->OnCommand(40049), MessageIds()), std::vector<std::string>{Text(5012)});
  FakeSoundWindow* source = Open(File("a.wav"));
  user.Clear();
  EXPECT_EQ((frame->OnCommand(40049), MessageIds()), std::vector<std::string>{Text(5013)});
  FakeSoundWindow* other = Open(File("other.det"), true);
  user.Clear();
  EXPECT_EQ((frame->OnCommand(40049), MessageIds()), std::vector<std::string>{Text(5014)});
  FakeSoundWindow* destination = Open(File("d.wav"));
  frame->SetDestination(destination);
  frame->ActivateWindow(other);  // a binary window that is not the working detection file
  user.Clear();
  EXPECT_EQ((frame->OnCommand(40049), MessageIds()), std::vector<std::string>{Text(5015)});
  frame->ActivateWindow(source);  // a wave window, and no window shows the working detection file
  user.Clear();
  EXPECT_EQ((frame->OnCommand(40049), MessageIds()), std::vector<std::string>{Text(5016)});
  FakeSoundWindow* working = Open(File("d.det"), true);  // "d.DET" found in its own case
  frame->ActivateWindow(working);
  user.Clear();
  frame->OnCommand(40049);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_EQ(calls, std::vector<std::string>{"reTouch:a.wav"});
  EXPECT_EQ(frame->ActiveSoundWindow(), destination);
}

TEST_F(FrameDispatchTest, RegistrationIsOfferedOnceUnlessSkipped) {
  FillHooks();
  factory.script.commands.insert(cmd::kRegister);
  FakeSoundWindow* source = Open(File("a.wav"));
  // No: the command still picks and runs.
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(40047);
  EXPECT_EQ(MessageIds(), std::vector<std::string>{Text(5154)});
  EXPECT_EQ(calls, std::vector<std::string>{"deNoise:a.wav"});
  // Yes: registration runs before the pick and the tool.
  user.Clear();
  calls.clear();
  user.ScriptAnswers({plat::IDYES});
  frame->OnCommand(40048);
  EXPECT_EQ(MessageIds(), std::vector<std::string>{Text(5154)});
  EXPECT_EQ(calls, (std::vector<std::string>{"register:a.wav", "deClick:a.wav"}));
  // A test run's return: not asked, and the flag is spent.
  user.Clear();
  calls.clear();
  source->skipRegisterQuestion = true;
  frame->OnCommand(40050);
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_FALSE(source->skipRegisterQuestion);
  EXPECT_EQ(calls, std::vector<std::string>{"deHiss:a.wav"});
  // A registered source is not asked; without a register hook Yes runs the window's 40031.
  source->registered = true;
  user.Clear();
  frame->OnCommand(40048);
  EXPECT_THAT(MessageIds(), ::testing::Not(::testing::Contains(Text(5154))));
  source->registered = false;
  frame->Tools().registerFile = nullptr;
  user.ScriptAnswers({plat::IDYES});
  frame->OnCommand(40048);
  EXPECT_THAT(source->commandsRun, ::testing::Contains(cmd::kRegister));
}

TEST_F(FrameDispatchTest, RepeatLastFilterRunsTheLastFilterThatPicked) {
  FillHooks();
  Open(File("a.wav"));
  // Right after the start it runs Equalize.
  frame->OnCommand(cmd::kRepeatFilter);
  EXPECT_EQ(calls, std::vector<std::string>{"equalize:a.wav"});
  frame->OnCommand(40016);
  EXPECT_EQ(frame->LastFilterCommand(), 40016u);
  // A filter whose pick fails (the destination is no WAV file) is not remembered.
  FakeSoundWindow* raw = Open(File("b.raw"));
  frame->SetDestination(raw);
  frame->OnCommand(40013);
  EXPECT_EQ(MessageIds(), std::vector<std::string>{Text(5134)});
  EXPECT_EQ(frame->LastFilterCommand(), 40016u);
  raw->close();
  Pump();
  calls.clear();
  frame->OnCommand(cmd::kRepeatFilter);
  EXPECT_EQ(calls, std::vector<std::string>{"highPass:a.wav"});
}

TEST_F(FrameDispatchTest, PickedWindowsAreForgottenWhenTheyClose) {
  FillHooks();
  FakeSoundWindow* source = Open(File("a.wav"));
  FakeSoundWindow* destination = Open(File("b.wav"));
  frame->SetDestination(destination);
  // A tool whose dialog closes both windows.
  frame->Tools().deNoise = [&](ISoundWindow&) {
    destination->close();
    source->close();
  };
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(40047);
  Pump();
  EXPECT_EQ(frame->m_pProcSource, nullptr);
  EXPECT_EQ(frame->m_pProcDestWnd, nullptr);
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
}

TEST_F(FrameDispatchTest, PlaylistStartsBurnletWithoutAWord) {
  // Nothing named burnlet beside the test program: the name alone, found on PATH.
  EXPECT_EQ(CMainMDIFrame::PlaylistProgram(), QStringLiteral("burnlet"));
  EXPECT_TRUE(frame->IsCommandEnabled(cmd::kPlaylist));
  frame->OnCommand(cmd::kPlaylist);
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
}  // namespace shell_test
