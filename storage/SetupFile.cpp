/*
 * Saves and loads the program's setup as one fixed-size binary record named sonrest.stp in a given
 * folder. Saving asks before overwriting an existing file and makes sure the folder exists. It
 * then fills a CSetupRecord through CaptureSetup and writes the encoded bytes with one whole-file
 * save. Loading reads up to the record size and lets CSetupRecord decode the bytes; on success it
 * applies them to the settings through ApplySetup. A failed open, read or decode shows a message
 * naming the path and returns false.
 */
#include "storage/SetupFile.h"

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"

namespace {

constexpr const char* kSetupFileName = "sonrest.stp";

constexpr unsigned kMsgPathReason = 5430;
constexpr unsigned kMsgSetupVersion = 5458;
constexpr unsigned kMsgSetupShort = 5459;

// Why a setup file's bytes are not a setup record: its version, or its length.
std::string SetupProblem(const std::uint8_t* bytes, std::size_t size) {
  const int version = CSetupRecord::PeekVersion(bytes, size);
  // Example: a 1-byte file skips the version check and reports 1 byte against the full kSize. A
  // readable version of 0, or one above kVersion, is reported as a version problem instead of a
  // length.
  if (size >= 2 && (version < 1 || version > CSetupRecord::kVersion)) {
    return plat::FormatText(plat::LoadString(kMsgSetupVersion).c_str(), version, CSetupRecord::kVersion);
  }
  const std::size_t wanted = size < 2 ? CSetupRecord::kSize : CSetupRecord::StoredSize(version);
  return plat::FormatText(plat::LoadString(kMsgSetupShort).c_str(), static_cast<unsigned long>(size),
                          static_cast<unsigned long>(wanted));
}

}  // namespace

std::string SetupFilePath(const std::string& folder) {
  return folder + "/" + kSetupFileName;
}

bool SaveSetupFile(const SetupSettings& settings, const std::string& folder) {
  const std::string path = SetupFilePath(folder);
  if (plat::PathExists(path) &&
      plat::UserServices().MessageBox(plat::LoadString(5076), plat::MB_YESNO | plat::MB_ICONQUESTION |
                                                                  plat::MB_DEFBUTTON2) != plat::IDYES) {
    return false;
  }
  if (!plat::EnsureDirectory(folder)) {
    // Said as a whole-file save says a folder that takes no new file.
    SayOutputNotWritten(path, BesideStepText(BesideStep::kNoNewFile), false);
    return false;
  }
  CSetupRecord record;
  CaptureSetup(settings, record);
  std::uint8_t bytes[CSetupRecord::kSize];
  record.Encode(bytes);
  return SaveWholeFile(path, bytes, sizeof bytes);
}

bool LoadSetupFile(SetupSettings& settings, const std::string& folder) {
  const std::string path = SetupFilePath(folder);
  if (!plat::PathExists(path)) return false;
  plat::OpenRecord record;
  const plat::FileHandle h = plat::OpenFile(path, record, OF_READ | OF_REGULAR_ONLY);
  if (h == plat::kNoHandle) {
    ShowError(plat::FormatText(plat::LoadString(5165).c_str(), PathForText(path).c_str()));
    return false;
  }
  std::uint8_t bytes[CSetupRecord::kSize];
  std::int64_t got = 0;
  // Reading loops because a read may return fewer bytes than asked. A short file ends with n == 0
  // and keeps the count so far. A failed read sets got to -1.
  while (got < static_cast<std::int64_t>(sizeof bytes)) {
    const std::int64_t n = plat::ReadHandle(h, bytes + got, static_cast<std::int64_t>(sizeof bytes) - got);
    if (n <= 0) {
      got = n < 0 ? -1 : got;
      break;
    }
    got += n;
  }
  plat::CloseHandle(h);
  if (got < 0) {
    ShowError(plat::FormatText(plat::LoadString(5167).c_str(), PathForText(path).c_str()));
    return false;
  }
  CSetupRecord setup;
  if (!setup.Decode(bytes, static_cast<std::size_t>(got))) {
    ShowError(plat::LoadString(5002) + "\n" +
              plat::FormatText(plat::LoadString(kMsgPathReason).c_str(), PathForText(path).c_str(),
                               SetupProblem(bytes, static_cast<std::size_t>(got)).c_str()));
    return false;
  }
  // keepWorkingNames is forced to 1 before the setup is applied, whatever the file held.
  setup.keepWorkingNames = 1;
  ApplySetup(setup, settings);
  return true;
}
