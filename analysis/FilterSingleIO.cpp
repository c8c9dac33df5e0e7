#include "analysis/FilterSingleIO.h"

#include "analysis/FilterRunHost.h"
#include "platform/FileApi.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/WaveFile.h"

int CFilterSingleIO::Process(CWaveFile*, CWaveFile*, IFilterRunHost*) { return kFilterStepDone; }

plat::ProgressCallback CFilterSingleIO::Callback(IFilterRunHost* host) {
  return [host](double fraction) { return host ? host->Progress(fraction) : 0; };
}

bool CFilterSingleIO::CopyHeader(CWaveFile* source, CWaveFile* destination) {
  WAVEFILEHEADER header;
  if (!source->GetHeader(&header)) return false;
  if (!destination->Recreate()) return false;
  destination->SetHeader(header);
  return destination->WriteHeader() > 0;
}

int CFilterSingleIO::ReplaceDetFile(const std::string& path,
                                    const std::function<int(CDetFile*, CDetFile*)>& convert) {
  // The new file is created under a fresh name beside the old one, once the old one could be
  // opened, so that nothing standing beside it is written into.
  std::string beside;
  int r = -1;
  {
    CDetFile input;
    CDetFile output;
    if (input.Open(path, OF_READ)) beside = CreateFileBeside(path, "det");
    if (!beside.empty() && output.Open(beside, OF_CREATE | OF_READWRITE)) r = convert(&input, &output);
    input.Close();
    if (output.IsBound() && !output.Close() && r == 0) r = -1;
  }
  if (r == 0 && ReplaceWithNewFile(beside, path) != 0) r = -1;
  if (r != 0 && !beside.empty()) plat::DeletePath(beside);
  return r;
}
