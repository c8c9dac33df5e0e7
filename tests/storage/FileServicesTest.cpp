#include "storage/FileServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <type_traits>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "storage/DetFile.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
using plat::RecordingUserServices;

TEST(FileServices, FileExistsFindsFilesButNotFolders) {
  TempDir dir;
  WriteFileBytes(dir.File("a.wav"), {1});
  mkdir(dir.File("folder.wav").c_str(), 0755);
  EXPECT_TRUE(FileExists(dir.File("a.wav")));
  EXPECT_FALSE(FileExists(dir.File("b.wav")));
  EXPECT_FALSE(FileExists(dir.File("folder.wav")));
}

TEST(FileServices, GetFileKindReadsTheFileNamesExtensionOnly) {
  struct Case {
    const char* path;
    int kind;
  } cases[] = {
      {"NAME.wav", kFileKindWav},    {"/music/take.WaV", kFileKindWav}, {"C:\\SOUNDS\\A.WAV", kFileKindWav},
      {"flags.det", kFileKindDet},   {"tree.Sfm", kFileKindSfm},        {"autogrp.sqb", kFileKindSqb},
      {"noext", kFileKindOther},     {"dir.wav/name", kFileKindOther},  {"C:\\DIR.WAV\\NAME", kFileKindOther},
      {"name.wave", kFileKindOther}, {"name.", kFileKindOther},         {"", kFileKindOther},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFileKind(c.path), c.kind) << c.path;
}

TEST(FileServices, IsSameWaveFormatComparesChannelsRateAndBitsUnlessBIsEmpty) {
  WAVEFILEHEADER a;
  a.channels = 2;
  a.sampleRate = 44100;
  a.bitsPerSample = 16;
  a.dataSize = 400;
  struct Case {
    const char* what;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint32_t dataSize;
    bool same;
  } cases[] = {
      {"equal, other length", 2, 44100, 16, 8, true},
      {"channels differ", 1, 44100, 16, 8, false},
      {"rate differs", 2, 22050, 16, 8, false},
      {"bits differ", 2, 44100, 8, 8, false},
      {"b empty", 1, 8000, 8, 0, true},
  };
  for (const Case& c : cases) {
    WAVEFILEHEADER b = a;
    b.channels = c.channels;
    b.sampleRate = c.rate;
    b.bitsPerSample = c.bits;
    b.dataSize = c.dataSize;
    EXPECT_EQ(IsSameWaveFormat(a, b), c.same) << c.what;
  }
}

TEST(FileServices, LengthsAnswer0ForFilesThatCannotBeRead) {
  RecordingUserServices rec;  // takes the open and header messages
  TempDir dir;
  WriteFileBytes(dir.File("plain.bin"), Bytes(1234));
  WriteFileBytes(dir.File("take.wav"), WavBuilder().Format(2, 16, 44100).Data(Bytes(4000)).Build());
  WriteFileBytes(dir.File("bad.wav"), WavBuilder().RawFormat(1, 3, 44100, 6, 16).Data(Bytes(60)).Build());

  EXPECT_EQ(GetPlainFileLength(dir.File("plain.bin")), 1234);
  EXPECT_EQ(GetPlainFileLength(dir.File("missing.bin")), 0);
  EXPECT_EQ(GetWaveFileFrames(dir.File("take.wav")), 1000);
  EXPECT_EQ(GetWaveFileFrames(dir.File("bad.wav")), 0);
  EXPECT_EQ(GetWaveFileFrames(dir.File("missing.wav")), 0);
}

TEST(FileServices, FreeDiskSpaceIs64BitAndFollowsThePathsFolder) {
  static_assert(std::is_same_v<decltype(GetFreeDiskSpace("")), std::int64_t>);
  static_assert(std::is_same_v<decltype(GetDriveFreeSpace(3)), std::int64_t>);
  TempDir dir;
  const auto expected = static_cast<std::int64_t>(std::filesystem::space(dir.Path()).available);
  // Other processes write meanwhile: compare within a margin far below 4 GiB, so a count
  // that wrapped at 32 bits on a large disk still shows.
  const std::int64_t margin = 64ll << 20;
  for (const std::string& path : {dir.Path(), dir.Path() + "/", dir.File("not-yet.wav")}) {
    EXPECT_NEAR(static_cast<double>(GetFreeDiskSpace(path)), static_cast<double>(expected),
                static_cast<double>(margin))
        << path;
  }
  EXPECT_EQ(GetFreeDiskSpace(dir.File("no-such-folder/x.wav")), 0);

  const auto here = static_cast<std::int64_t>(std::filesystem::space(".").available);
  EXPECT_NEAR(static_cast<double>(GetDriveFreeSpace(3)), static_cast<double>(here),
              static_cast<double>(margin));
}

TEST(FileServices, ReplaceFileRenamesOverTheDestination) {
  TempDir dir;
  WriteFileBytes(dir.File("new.wav"), {1, 2, 3});
  WriteFileBytes(dir.File("old.wav"), {9});
  EXPECT_EQ(ReplaceFile(dir.File("new.wav"), dir.File("old.wav")), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("old.wav")), (Bytes{1, 2, 3}));
  EXPECT_EQ(FileSize(dir.File("new.wav")), -1);
}

TEST(FileServices, ReplaceFileKeepsTheDestinationWhenTheRenameFails) {
  TempDir dir;
  WriteFileBytes(dir.File("old.wav"), {9});
  EXPECT_NE(ReplaceFile(dir.File("missing.wav"), dir.File("old.wav")), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("old.wav")), (Bytes{9}));
}

// A file beside a target is created under a fresh name, never over what stands there, and
// replaces the target only while it is a regular file: a link put in its place is refused
// and the file it points to is left alone.
TEST(FileServices, FilesBesideATargetAreFreshAndOnlyThemselvesReplaceIt) {
  TempDir dir, outside;
  const std::string target = dir.File("take.wav");
  WriteFileBytes(target, {9, 9});
  const std::string first = CreateFileBeside(target, "wav");
  const std::string second = CreateFileBeside(target, "wav");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(dir.Path() + "/~sonrest", 0), 0u) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".wav");
  EXPECT_EQ(FileSize(first), 0);
  // A link planted in place of the second one: the target and the linked file stay.
  const std::string kept = outside.File("kept.wav");
  WriteFileBytes(kept, {1, 2, 3});
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(unlink(second.c_str()), 0);
  ASSERT_EQ(symlink(kept.c_str(), second.c_str()), 0);
  EXPECT_NE(ReplaceWithNewFile(second, target), 0);
  EXPECT_EQ(ReadFileBytes(target), (Bytes{9, 9}));
  EXPECT_EQ(ReadFileBytes(kept), (Bytes{1, 2, 3}));
  EXPECT_EQ(FileMode(kept), 0640u);
  // The file itself replaces it, with the target's mode.
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  WriteFileBytes(first, {4, 5});
  EXPECT_EQ(ReplaceWithNewFile(first, target), 0);
  EXPECT_EQ(ReadFileBytes(target), (Bytes{4, 5}));
  EXPECT_EQ(FileMode(target), 0604u);
  // A folder that cannot be written to (here: missing) is reported once.
  RecordingUserServices user;
  EXPECT_EQ(CreateFileBeside(dir.File("none/take.det"), "det"), "");
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + dir.File("none/~sonrest*.det") + ".");
}

TEST(UndoFiles, TheUndoFileReplacesOnlyTheFileNamesExtension) {
  struct Case {
    const char* file;
    const char* undo;
  } cases[] = {
      {"song.wav", "song.und"},
      {"noext", "noext.und"},
      {"a.b/c", "a.b/c.und"},
      {"x.y/z.wav", "x.y/z.und"},
  };
  for (const Case& c : cases) {
    RecordingUserServices rec;
    TempDir dir;
    std::filesystem::create_directories(std::filesystem::path(dir.File(c.file)).parent_path());
    WriteFileBytes(dir.File(c.file), {1, 2, 3});
    EXPECT_EQ(CreateUndoFile(dir.File(c.file), dir.File(c.file)), 0) << c.file;
    EXPECT_EQ(ReadFileBytes(dir.File(c.undo)), (Bytes{1, 2, 3})) << c.file;
    EXPECT_TRUE(rec.Messages().empty()) << c.file;
  }
}

TEST(UndoFiles, AnExistingUndoFileIsReplacedOnlyAfterYes) {
  RecordingUserServices rec;
  TempDir dir;
  WriteFileBytes(dir.File("take.wav"), {1, 2, 3});
  WriteFileBytes(dir.File("take.und"), {7});

  rec.ScriptAnswers({plat::IDNO, plat::IDYES});
  EXPECT_EQ(CreateUndoFile(dir.File("take.wav"), dir.File("take.wav")), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("take.und")), (Bytes{7}));
  EXPECT_EQ(CreateUndoFile(dir.File("take.wav"), dir.File("take.wav")), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("take.und")), (Bytes{1, 2, 3}));

  ASSERT_EQ(rec.Messages().size(), 2u);
  EXPECT_EQ(rec.Messages()[0].text, "The undo file already exists. Proceed?");
  EXPECT_EQ(rec.Messages()[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION);
}

TEST(UndoFiles, RestoreCopiesTheUndoFileBackOrSaysItIsMissing) {
  RecordingUserServices rec;
  TempDir dir;
  WriteFileBytes(dir.File("take.wav"), {1, 2, 3});

  EXPECT_EQ(RestoreUndoFile(dir.File("take.wav"), dir.File("take.wav")), 1);
  ASSERT_EQ(rec.Messages().size(), 1u);
  EXPECT_EQ(rec.Messages()[0].text, "The undo file does not exist.");
  EXPECT_EQ(rec.Messages()[0].style, plat::MB_OK | plat::MB_ICONSTOP);
  EXPECT_EQ(ReadFileBytes(dir.File("take.wav")), (Bytes{1, 2, 3}));

  WriteFileBytes(dir.File("take.und"), {4, 5});
  EXPECT_EQ(RestoreUndoFile(dir.File("take.wav"), dir.File("take.wav")), 0);
  EXPECT_EQ(ReadFileBytes(dir.File("take.wav")), (Bytes{4, 5}));
}

// Creating the undo file and copying it back, on a disk that cannot take the copy (a
// file-size limit stands in for a full disk): the file copied over is kept byte for byte,
// nothing is left beside it, and one message names it and the cause.
TEST(UndoFiles, ACopyTheDiskCannotTakeKeepsTheFileItWouldReplace) {
  struct Case {
    const char* what;
    int (*copy)(const std::string&, const std::string&);
    const char* target;
  } cases[] = {{"create", CreateUndoFile, "take.und"}, {"restore", RestoreUndoFile, "take.wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingUserServices rec;
    TempDir dir;
    WriteFileBytes(dir.File("take.wav"), Pattern(100000));
    WriteFileBytes(dir.File("take.und"), Bytes(90000, 7));
    const Bytes before = ReadFileBytes(dir.File(c.target));
    const std::vector<std::string> listing = FolderListing(dir.Path());
    rec.ScriptAnswers({plat::IDYES});  // replace the undo file
    int answer;
    {
      FileSizeLimit limit(60000);
      answer = c.copy(dir.File("take.wav"), dir.File("take.wav"));
    }
    EXPECT_EQ(answer, 1);
    std::vector<std::string> said;
    for (const auto& m : rec.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5868).c_str(),
                                                              dir.File(c.target).c_str(),
                                                              plat::LoadString(5872).c_str())});
    EXPECT_EQ(ReadFileBytes(dir.File(c.target)), before);
    EXPECT_EQ(FolderListing(dir.Path()), listing);
  }
}

TEST(DetFileZeros, CreatesOrClearsARangeAndAnswersThePositionsWritten) {
  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  const std::string path = dir.File("song.det");
  ASSERT_EQ(WriteDetFileZeros(path, 100000, -1), 100000);
  EXPECT_EQ(GetDetFileLength(path), 100000);

  {
    CDetFile det;
    ASSERT_TRUE(det.Open(path, OF_READWRITE));
    const std::vector<std::uint8_t> flags(1000, 2);
    ASSERT_EQ(det.Write(flags.data(), 1000), 1000);
  }
  ASSERT_EQ(WriteDetFileZeros(path, 500, 200), 500);
  CDetFile det;
  ASSERT_TRUE(det.Open(path, OF_READ));
  std::vector<std::uint8_t> got(1000);
  ASSERT_EQ(det.Read(got.data(), 1000), 1000);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(got[i], (i >= 200 && i < 700) ? 0 : 2) << i;
  EXPECT_EQ(det.GetLength(), 100000);

  // Nothing could be written: the answer says so instead of echoing the count.
  EXPECT_EQ(WriteDetFileZeros(dir.File("missing/none.det"), 5000, -1), 0);
  EXPECT_EQ(GetDetFileLength(dir.File("missing/none.det")), 0);
}

// Every 32,768 zeros appended add one run; once the first page holds its 1,536 runs the
// next piece needs a new page, which a full disk refuses: the answer is the positions the
// file gained, not the count asked for.
TEST(DetFileZeros, AWriteThatStopsEarlyAnswersThePositionsWritten) {
  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  const std::string path = dir.File("song.det");
  ASSERT_EQ(WriteDetFileZeros(path, 100, -1), 100);  // page 0 with one run
  const std::int64_t fits = 1535LL * 32768;
  std::int64_t written;
  {
    FileSizeLimit limit(static_cast<std::uint64_t>(FileSize(path)));
    written = WriteDetFileZeros(path, fits + 100000, 100);
  }
  EXPECT_EQ(written, fits);
  EXPECT_EQ(GetDetFileLength(path), 100 + fits);
}

// What a failed write says of its cause, for the errors a user meets when a disk fills up.
TEST(WriteFailure, EachCauseHasItsOwnText) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk quota is used up"},
      {EFBIG, "it would be larger than the file-size limit allows"},
      {EIO, "Input/output error"},
      {0, "Input/output error"},
      // A file of the program's own whose reopen finds another file or a link under its name.
      {EEXIST, "another file now stands under the name of the file being written; that file was left as it is"},
      {ELOOP, "another file now stands under the name of the file being written; that file was left as it is"},
  };
  for (const auto& c : cases) EXPECT_EQ(WriteFailureCause(c.error), c.text) << c.error;
}

// A write past the file-size limit, short or wholly refused, is noted with its cause in the
// watch around it (and in an outer one), and the file class leaves the message to the caller
// while a watch lives.
TEST(WriteFailure, AWatchKeepsTheCauseOfAShortWriteAndSilencesTheFileClass) {
  TempDir dir;
  RecordingUserServices user;
  const std::vector<std::uint8_t> block(3000, 7);
  CBufferedFile file;
  ASSERT_TRUE(file.Open(dir.File("out.bin"), OF_CREATE | OF_READWRITE));
  {
    plat::WriteFailureWatch outer;
    plat::WriteFailureWatch inner;
    FileSizeLimit limit(2000);
    EXPECT_EQ(file.Write(block.data(), 3000), 2000);  // short
    EXPECT_EQ(inner.Error(), EFBIG);
    EXPECT_EQ(outer.Error(), EFBIG);
    EXPECT_EQ(file.Write(block.data(), 3000), -1);  // nothing written
  }
  EXPECT_TRUE(user.Messages().empty());
  // Without a watch the file class says it, as before.
  CBufferedFile again;
  ASSERT_TRUE(again.Open(dir.File("again.bin"), OF_CREATE | OF_READWRITE));
  {
    FileSizeLimit limit(0);
    EXPECT_EQ(again.Write(block.data(), 10), -1);
  }
  EXPECT_EQ(user.Messages().size(), 1u);
}

// A run into an output built beside it: a write that fails keeps the earlier output and the
// folder as they were, and says so once; a whole run takes the name; a run that fails of its
// own keeps nothing and adds no message.
TEST(WriteFailure, AnOutputBuiltBesideTakesItsNameOnlyWhenWhole) {
  TempDir dir;
  RecordingUserServices user;
  const std::string out = dir.File("RESULT.WAV");
  WriteFileBytes(out, {1, 2, 3});
  const auto write = [](std::size_t n) {
    return [n](const std::string& beside) {
      CBufferedFile f;
      if (!f.Open(beside, OF_CREATE | OF_READWRITE)) return false;
      const std::vector<std::uint8_t> data(n, 9);
      f.Write(data.data(), static_cast<std::int32_t>(n));
      return true;
    };
  };
  {
    FileSizeLimit limit(100);
    EXPECT_FALSE(WriteOutputBeside(out, write(500)));
  }
  EXPECT_EQ(ReadFileBytes(out), (Bytes{1, 2, 3}));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            out + " was not written: it would be larger than the file-size limit allows. The earlier file of "
                  "that name is kept as it was.");
  EXPECT_FALSE(WriteOutputBeside(out, [](const std::string&) { return false; }));
  EXPECT_EQ(user.Messages().size(), 1u);
  EXPECT_TRUE(WriteOutputBeside(out, write(500)));
  EXPECT_EQ(ReadFileBytes(out).size(), 500u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  // A folder that takes no new file stops the run before it starts.
  user.Clear();
  bool ran = false;
  EXPECT_FALSE(WriteOutputBeside(dir.File("missing/RESULT.WAV"), [&ran](const std::string&) { return ran = true; }));
  EXPECT_FALSE(ran);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(user.Messages()[0].text.find("no new file can be created in its folder. No file was made"),
            std::string::npos);
}

// An output built beside its name by a file object that lets its file go between accesses:
// between two writes another file, a link or a dangling link takes the name of the file
// beside. The second write cannot reopen the file; it is a failed write all the same, said
// once by the command, naming the output and why. The output keeps its earlier file, and
// what now stands under the name beside it is left as it is.
TEST(WriteFailure, AFileBesideWhoseNameAnotherFileTookBetweenTwoWritesIsSaidOnce) {
  const std::vector<std::uint8_t> block(100, 9);
  for (const Planted kind : kEveryPlanted) {
    SCOPED_TRACE(PlantedText(kind));
    TempDir dir;
    RecordingUserServices user;
    const std::string out = dir.File("RESULT.WAV");
    WriteFileBytes(out, {1, 2, 3});
    std::optional<PlantedFiles> planted;
    std::int32_t first = 0;
    std::int32_t second = 0;
    const bool replaced = WriteOutputBeside(out, [&](const std::string& beside) {
      CBufferedFile f;
      if (!f.Open(beside, OF_CREATE | OF_READWRITE)) return false;
      f.SetCloseBetweenAccesses(1);
      first = f.Write(block.data(), 100);
      unlink(beside.c_str());
      planted.emplace(kind, dir.Path(), std::vector<std::string>{beside.substr(beside.rfind('/') + 1)});
      second = f.Write(block.data(), 100);
      return true;
    });
    EXPECT_EQ(first, 100);
    EXPECT_EQ(second, -1);
    EXPECT_FALSE(replaced);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5868).c_str(), out.c_str(),
                                                        plat::LoadString(5910).c_str()));
    EXPECT_EQ(ReadFileBytes(out), (Bytes{1, 2, 3}));
    ASSERT_TRUE(planted);
    planted->ExpectUntouched();
    EXPECT_EQ(FolderListing(dir.Path()).size(), 2u);  // the output and what took the name beside
  }
}

// Two outputs built beside their names (Split's): a write that fails names both and says that
// neither was written, each with its earlier file kept or none made; when the first takes its
// name and the second cannot, the message says which output holds the new content and which
// is as it was. The first is not put back: the rename over it replaced its earlier file.
TEST(WriteFailure, TwoOutputsAreNamedTogetherAndARefusedSecondRenameSaysWhichTookItsContent) {
  const Bytes block(500, 9);
  const std::string sizeLimit = plat::LoadString(5872);
  const std::string notTaken = BesideStepText(BesideStep::kNameNotTaken);
  const auto text = [](unsigned id, const std::vector<std::string>& args) {
    const std::string format = plat::LoadString(id);
    switch (args.size()) {
      case 3: return plat::FormatText(format.c_str(), args[0].c_str(), args[1].c_str(), args[2].c_str());
      default:
        return plat::FormatText(format.c_str(), args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
                                args[4].c_str());
    }
  };
  struct Case {
    const char* what;
    bool leftEarlier, rightEarlier;
    bool limited;           // the disk takes 100 bytes of each file
    // What refuses a rename: a folder put in place of this output while the run writes, or
    // (besideRight) a user's file put in place of the right output's file beside it.
    const char* folderFor;
    bool besideRight;
    std::function<std::string(const std::string& left, const std::string& right)> said;
    bool leftNew;           // the left output holds the new content afterwards
  };
  const Case cases[] = {
      {"write fails, both kept", true, true, true, nullptr, false,
       [&](auto& l, auto& r) { return text(5911, {l, r, sizeLimit}); }, false},
      {"write fails, none", false, false, true, nullptr, false,
       [&](auto& l, auto& r) { return text(5912, {l, r, sizeLimit}); }, false},
      {"write fails, the right kept", false, true, true, nullptr, false,
       [&](auto& l, auto& r) { return text(5913, {l, r, sizeLimit, r, l}); }, false},
      {"first rename refused", false, false, false, "LEFT.WAV", false,
       [&](auto& l, auto& r) { return text(5912, {l, r, l + ": " + notTaken}); }, false},
      {"second rename refused, the right kept", true, true, false, nullptr, true,
       [&](auto& l, auto& r) { return text(5914, {l, r, notTaken}); }, true},
      {"second rename refused, no right", false, false, false, "RIGHT.WAV", false,
       [&](auto& l, auto& r) { return text(5915, {l, r, notTaken}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RecordingUserServices user;
    const std::string left = dir.File("LEFT.WAV");
    const std::string right = dir.File("RIGHT.WAV");
    if (c.leftEarlier) WriteFileBytes(left, {1});
    if (c.rightEarlier) WriteFileBytes(right, {2});
    const std::string folder = c.folderFor ? dir.File(c.folderFor) : std::string();
    std::string usersFile;  // the name of the right output's file beside, when a user's file took it
    bool written;
    std::size_t replaced = 9;
    {
      std::optional<FileSizeLimit> limit;
      if (c.limited) limit.emplace(100);
      written = WriteOutputsBeside(
          {left, right},
          [&](const std::vector<std::string>& beside) {
            for (const std::string& b : beside) {
              CBufferedFile f;
              if (f.Open(b, OF_CREATE | OF_READWRITE)) f.Write(block.data(), 500);
            }
            // A folder in place of an output refuses the rename over it.
            if (!folder.empty()) {
              std::filesystem::remove(folder);
              std::filesystem::create_directory(folder);
            }
            if (c.besideRight) {
              usersFile = beside[1];
              unlink(usersFile.c_str());
              WriteFileBytes(usersFile, {3});
            }
            return true;
          },
          &replaced);
    }
    EXPECT_FALSE(written);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, c.said(left, right));
    EXPECT_EQ(replaced, c.leftNew ? 1u : 0u);
    if (c.leftNew) {
      EXPECT_EQ(ReadFileBytes(left), block);
    } else if (left != folder) {
      EXPECT_EQ(plat::PathExists(left), c.leftEarlier);
      if (c.leftEarlier) {
        EXPECT_EQ(ReadFileBytes(left), Bytes{1});
      }
    }
    if (right != folder) {
      EXPECT_EQ(plat::PathExists(right), c.rightEarlier);
      if (c.rightEarlier) {
        EXPECT_EQ(ReadFileBytes(right), Bytes{2});
      }
    }
    // Nothing is left beside the outputs but a user's file that took a name there, as it was.
    for (const std::string& name : FolderListing(dir.Path())) {
      if (!usersFile.empty() && dir.File(name) == usersFile) {
        EXPECT_EQ(ReadFileBytes(usersFile), Bytes{3});
        continue;
      }
      EXPECT_TRUE(name == "LEFT.WAV" || name == "RIGHT.WAV") << name;
    }
  }
}
