// Temporary bodies while the graph, layout, run and document are written.
#include "analysis/Filter.h"
#include "analysis/FilterBuilderDoc.h"
#include "analysis/FilterProcess.h"
#include "storage/ObjectArchive.h"

CFilter::CFilter() = default;
CFilter::~CFilter() = default;
void CFilter::MakeNew() {}
void CFilter::Serialize(CArchiveWriter&) const {}
// Reading answers false whatever the archive holds, so a load through this path always reports
// failure.
bool CFilter::Serialize(CArchiveReader&) { return false; }
// Check answers false and leaves the reason string as the caller passed it.
bool CFilter::Check(std::string*) const { return false; }
void CFilter::Clear() {}
void CFilter::CopyFrom(const CFilter&) {}
bool CFilter::IsSelected(int) const { return false; }
// The add and insert methods answer -1 as the new item's index, and no item is placed.
int CFilter::AddItem(const CFilterItem&, int, int, int, int) { return -1; }
int CFilter::InsertAfter(int, const CFilterItem&, bool) { return -1; }
int CFilter::InsertBefore(int, const CFilterItem&, bool) { return -1; }
void CFilter::RemoveItem(int) {}
// CanRun answers false for every filter.
bool CFilter::CanRun() const { return false; }
int CFilter::InsertItemPair(int, const FilterClass*) { return -1; }
int CFilter::InsertItemPairLike(int, const CFilterItem&) { return -1; }
// Removing a pair answers -1, the same value the inserts give for no item.
int CFilter::RemoveItemPair(int) { return -1; }
int CFilter::InsertFilterCopy(int, const CFilter&) { return 0; }
void CFilter::ComputeRows() {}
void CFilter::ComputeLayout() {}
void CFilter::PlaceItem(int, int) {}
void CFilter::SetPositions(int, int, int, int) {}
// An empty grid: zero rows, -1 as the highest column and -1 for every grid cell.
int CFilter::GetRowCount() { return 0; }
int CFilter::GetHighestColumn() { return -1; }
int CFilter::GetGridItem(int, int) const { return -1; }
// Drawing paints nothing and answers 0; hit tests and connector searches answer -1.
int CFilter::Draw(IFilterPainter*, int, int, int, int, int) { return 0; }
void CFilter::DrawLinks(IFilterPainter*, int, bool, const FilterRect&) {}
void CFilter::DrawConnectorOf(IFilterPainter*, int, bool) const {}
int CFilter::HitTest(int, int) const { return -1; }
void CFilter::SelectItem(int, bool, std::vector<FilterRect>*) {}
int CFilter::FindNearestConnector(int, int) const { return -1; }
// Run and RunItem answer -1 without calling the host.
int CFilter::Run(const std::string&, const std::string&, IFilterRunHost*) { return -1; }
int CFilter::RunItem(IFilterRunHost*, int) { return -1; }
int CFilter::OpenNextOutput(bool, bool) { return -1; }
bool CFilter::RegisterRun(const std::string&, const std::string&, bool) { return false; }
int CFilter::Link(const std::vector<std::uint16_t>&, int) { return -1; }

CFilterBuilderDoc::CFilterBuilderDoc() = default;
CFilterBuilderDoc::~CFilterBuilderDoc() = default;
// Serialising the document gives no bytes, and reading bytes back answers false without setting
// the reason.
std::vector<std::uint8_t> CFilterBuilderDoc::Serialize() const { return {}; }
bool CFilterBuilderDoc::Serialize(const std::uint8_t*, std::size_t, std::string*) { return false; }
void CFilterBuilderDoc::DeleteContents() {}
// Lookups and edits by name or index answer -1, and GetFilter answers null in both forms.
int CFilterBuilderDoc::AddFilter(const std::string&) { return -1; }
void CFilterBuilderDoc::NewDefault() {}
int CFilterBuilderDoc::FindFilter(const std::string&) const { return -1; }
int CFilterBuilderDoc::SetCurrent(int) { return -1; }
void CFilterBuilderDoc::SelectByName(const std::string&) {}
int CFilterBuilderDoc::RemoveFilter(int) { return -1; }
CFilter* CFilterBuilderDoc::GetFilter(int) { return nullptr; }
const CFilter* CFilterBuilderDoc::GetFilter(int) const { return nullptr; }
int CFilterBuilderDoc::GetColumnCount() { return 0; }
int CFilterBuilderDoc::GetRowCount() { return 0; }
void CFilterBuilderDoc::RenameFilter(int, const std::string&) {}
std::string CFilterBuilderDoc::FreeFilterName() const { return {}; }
void CFilterBuilderDoc::UpdateAllViews() const {}
// Joins the folder and kFileName with one slash whether or not the folder already ends in one; an
// empty folder gives a path that starts with "/".
std::string CFilterBuilderDoc::GetFilePath(const std::string& folder) { return folder + "/" + kFileName; }
// LoadFile reports the file as missing for any path.
FilterDocLoad CFilterBuilderDoc::LoadFile(const std::string&, std::string*) { return FilterDocLoad::Missing; }
bool CFilterBuilderDoc::SaveFile(const std::string&) { return false; }

// The padded start is the first frame unchanged, and the output pointer is not written.
std::int64_t LocalPaddedStart(std::int64_t first, std::int64_t, std::int64_t, std::int64_t*) { return first; }
// ProcessFilter answers a value-initialised outcome.
FilterProcessOutcome ProcessFilter(CFilter&, const FilterProcessRequest&, IFilterRunHost*) { return {}; }
