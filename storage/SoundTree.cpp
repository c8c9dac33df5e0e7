/*
 * Keeps a soundtree's SFM record in memory and in step with the SFM file and the node files beside
 * it. SOUNDTREERECORD::Encode and Decode convert the 1,258-byte record. Open reads it, or creates
 * a tree with only its root, and keeps the SFM file open. Each change (SetParent, RemoveNode,
 * CycleMark) alters record_ and then rewrites the whole record at offset 0 through WriteRecord,
 * and RemoveNode and FreeNode call each other to free deleted ancestors left without children.
 * Verify compares nodes 0 to 99 with the soundfiles and INF files on disk, and FormatLines turns
 * the record into indented display lines.
 */
#include "storage/SoundTree.h"

#include <algorithm>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "storage/CompanionFile.h"
#include "storage/DerivedFiles.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTreeWindows.h"

namespace {

constexpr unsigned kMsgReadError = 5167;
constexpr unsigned kMsgTreeShort = 5546;
constexpr unsigned kMsgTreeHighest = 5547;
constexpr unsigned kMsgTreeNode = 5548;
constexpr unsigned kMsgTreeChildren = 5549;
constexpr unsigned kMsgTreeCircle = 5550;
constexpr std::size_t kStemLength = 6;
constexpr int kMaxMark = 3;
constexpr int kUnknownCode = 13;

// Glyphs of the soundtree font.
constexpr char kGlyphVertical = '\x81';
constexpr char kGlyphBranch = '\x82';
constexpr char kGlyphLastBranch = '\x83';
constexpr char kGlyphMarkLeft = '\x84';
constexpr char kGlyphMarkRight = '\x85';
constexpr char kGlyphHorizontal = '\x87';

// Gives node numbers 0 to 99 as exactly two digits: 7 gives "07" and 42 gives "42". Only in-range
// nodes reach it here.
std::string TwoDigits(int node) {
  return {static_cast<char>('0' + node / 10), static_cast<char>('0' + node % 10)};
}

// An empty path is skipped without touching the disk.
void DeleteIfPresent(const std::string& path) {
  if (!path.empty() && FileExists(path)) plat::DeletePath(path);
}

}  // namespace

// Writes the path field, cut to leave room for its terminating zero, then the highest node, then
// each node's five 16-bit fields in node order: 256 + 2 + 100 × 10 = 1,258 bytes, exactly kSize.
void SOUNDTREERECORD::Encode(std::uint8_t (&out)[kSize]) const {
  le::Writer w(out, kSize);
  w.Text(std::string_view(rootPath).substr(0, kPathField - 1), kPathField);
  w.I16(highest);
  for (const SOUNDTREENODE& n : nodes) w.I16(n.children).I16(n.parent).I16(n.mark).I16(n.used).I16(n.deleted);
}

// Decodes into a fresh record and assigns it only after every check passes, so a refusal leaves
// *this as it was.
bool SOUNDTREERECORD::Decode(const std::uint8_t* data, std::size_t size, std::string* reason) {
  const auto refuse = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  const auto text = [](unsigned id) { return plat::LoadString(id); };
  // A short buffer is refused before anything is read; bytes past kSize are ignored.
  if (size < kSize) {
    return refuse(plat::FormatText(text(kMsgTreeShort).c_str(), static_cast<unsigned long long>(size),
                                   static_cast<unsigned long long>(kSize)));
  }
  le::Reader r(data, kSize);
  SOUNDTREERECORD next;
  next.rootPath = r.Text(kPathField);
  // Keeps rootPath within the same limit that Encode writes.
  if (next.rootPath.size() > kPathField - 1) next.rootPath.resize(kPathField - 1);
  next.highest = r.I16();
  for (SOUNDTREENODE& n : next.nodes) {
    n.children = r.I16();
    n.parent = r.I16();
    n.mark = r.I16();
    // Any nonzero stored value counts as set and is normalised to 1.
    n.used = r.I16() != 0 ? 1 : 0;
    n.deleted = r.I16() != 0 ? 1 : 0;
  }
  if (!r.Ok() || next.highest < -1 || next.highest >= kNodes) {
    return refuse(plat::FormatText(text(kMsgTreeHighest).c_str(), static_cast<int>(next.highest), kNodes - 1));
  }
  std::array<int, kNodes> counted{};
  for (int i = 0; i < kNodes; ++i) {
    const SOUNDTREENODE& n = next.nodes[static_cast<std::size_t>(i)];
    // Checks each node, used or not: its parent must be -1 or another node, and its child count
    // and mark must be in range. Children are counted only for used nodes that name a parent.
    if (n.parent < -1 || n.parent >= kNodes || n.parent == i || n.children < 0 || n.children >= kNodes ||
        n.mark < 0 || n.mark > kMaxMark) {
      return refuse(plat::FormatText(text(kMsgTreeNode).c_str(), i));
    }
    if (n.used && n.parent >= 0) ++counted[static_cast<std::size_t>(n.parent)];
  }
  for (int i = 0; i < kNodes; ++i) {
    const SOUNDTREENODE& n = next.nodes[static_cast<std::size_t>(i)];
    // Example: if nodes 3 and 5 are used and both name parent 1, then nodes[1].children must be 2.
    if (n.children != counted[static_cast<std::size_t>(i)]) {
      return refuse(plat::FormatText(text(kMsgTreeChildren).c_str(), i, static_cast<int>(n.children),
                                     counted[static_cast<std::size_t>(i)]));
    }
    // Up through the used ancestors: a chain longer than the tree goes round in a circle.
    int steps = 0;
    // Only a used node's chain is followed, and the walk stops at the first unused or parentless
    // ancestor. Example: with 4 under 7 and 7 under 4, the walk from node 4 returns to 4 on its
    // second step.
    for (int p = n.used ? n.parent : -1; p >= 0 && next.nodes[static_cast<std::size_t>(p)].used;
         p = next.nodes[static_cast<std::size_t>(p)].parent) {
      if (p == i || ++steps > kNodes) return refuse(plat::FormatText(text(kMsgTreeCircle).c_str(), i));
    }
  }
  *this = std::move(next);
  return true;
}

// Example: "TAKE.WAV" gives "TAKE.W", cut at the dot to "TAKE" and padded to "TAKE__".
// "RECORDING.WAV" gives "RECORD", which has no dot and stays as it is.
std::string SoundTreeStem(std::string_view fileName) {
  std::string stem(fileName.substr(0, kStemLength));
  const std::size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.resize(dot);
  stem.resize(kStemLength, '_');
  return stem;
}

std::string GetSoundTreeFileName(const std::string& path) {
  return SoundTreeStem(GetFileNameExt(path)) + ".SFM";
}

// The SFM file is looked for in the soundfile's own folder.
std::string GetSoundTreePath(const std::string& path) {
  return FindCompanionFile(path.substr(0, FileNameStart(path)) + GetSoundTreeFileName(path));
}

CSoundTree::~CSoundTree() {
  Close();
}

int CSoundTree::Open(const std::string& path) {
  // Closes first, so a reused object never keeps a previous tree's file or record.
  Close();
  const std::size_t nameStart = FileNameStart(path);
  const std::string name = path.substr(nameStart);
  folder_ = path.substr(0, nameStart);
  // Every file name with the same first six characters gives the same stem, so a node file, the
  // root or the SFM file all open the same tree.
  stem_ = SoundTreeStem(name);
  sfmPath_ = FindCompanionFile(folder_ + stem_ + ".SFM");
  if (FileExists(sfmPath_)) {
    // An existing SFM file must open read-write and decode. A failed read (got < 0) fails without
    // a message. A damaged record is reported with the file name and Decode's reason.
    if (!sfm_.Open(sfmPath_, OF_READWRITE)) return 1;
    std::uint8_t bytes[SOUNDTREERECORD::kSize];
    const std::int32_t got = sfm_.Read(bytes, static_cast<std::int32_t>(sizeof bytes));
    SOUNDTREERECORD stored;
    std::string reason;
    if (got < 0 || !stored.Decode(bytes, static_cast<std::size_t>(got), &reason)) {
      if (got >= 0) {
        ShowError(plat::FormatText(plat::LoadString(kMsgReadError).c_str(), PathForText(sfmPath_).c_str()) +
                  "\n" + reason);
      }
      sfm_.Close();
      return 1;
    }
    record_ = std::move(stored);
    open_ = true;
    return 0;
  }
  // With no SFM file, a new tree is built with only root node 0 in use and highest set to 0.
  record_ = SOUNDTREERECORD{};
  const std::string ext = GetFileExtension(name);
  // Example: "snd/TAKE.wav" gives the root path "snd/TAKE__00.wav". A name without a dot gets no
  // extension.
  record_.rootPath =
      folder_ + stem_ + "00" + (name.find('.') != std::string::npos ? "." + ext : std::string());
  // A root path too long for its field is stored empty rather than cut.
  if (record_.rootPath.size() > SOUNDTREERECORD::kPathField - 1) record_.rootPath.clear();
  record_.highest = 0;
  record_.nodes[0].used = 1;
  // The new tree file is written beside its name and renamed over it, never created through
  // the name: a link there (to nothing, say) is replaced, and its target is not written. A
  // write that fails is said once, naming the tree file, and no tree is made.
  if (RefuseFixedName(sfmPath_)) return 1;
  std::uint8_t bytes[SOUNDTREERECORD::kSize];
  record_.Encode(bytes);
  const bool made = WriteOutputBeside(sfmPath_, [&bytes](const std::string& beside) {
    CBufferedFile file;
    if (!file.Open(beside, OF_READWRITE)) return false;
    const bool written =
        file.Write(bytes, static_cast<std::int32_t>(sizeof bytes)) == static_cast<std::int32_t>(sizeof bytes);
    // Creation succeeds only if the buffered file's Close reports 1 as well as the full write, so
    // data lost when the buffer is flushed at close also counts as a failure.
    return file.Close() == 1 && written;
  });
  // The renamed file is opened read-write for later WriteRecord calls. If that fails, the tree
  // stays closed.
  if (!made || !sfm_.Open(sfmPath_, OF_READWRITE)) return 1;
  open_ = true;
  return 0;
}

// Leaves record_ as an empty tree (highest -1, no root path); the next Open replaces the node
// array.
void CSoundTree::Close() {
  if (sfm_.IsBound()) sfm_.Close();
  open_ = false;
  record_.highest = -1;
  record_.rootPath.clear();
  sfmPath_.clear();
}

// Every change goes through here, and the whole record is written over offset 0. A closed tree
// writes nothing. A failed seek or short write is shown as "Disk full.", and record_ keeps the
// change.
void CSoundTree::WriteRecord() {
  if (!open_) return;
  std::uint8_t bytes[SOUNDTREERECORD::kSize];
  record_.Encode(bytes);
  const bool placed = sfm_.Seek(0, 0) == 0;
  if (!placed ||
      sfm_.Write(bytes, static_cast<std::int32_t>(sizeof bytes)) != static_cast<std::int32_t>(sizeof bytes)) {
    ShowError("Disk full.");
  }
}

int CSoundTree::FindFreeNode() const {
  // Node 0 is the root and is never handed out.
  for (int node = 1; node < kNodes; ++node) {
    if (!record_.nodes[Index(node)].used) return node;
  }
  return -1;
}

bool CSoundTree::IsDescendant(int candidate, int node) const {
  // Walks up from candidate through parent links until it reaches node. It stops at -1, at an
  // unused node and after kNodes + 1 steps, so a cycle in the record cannot loop forever.
  for (int p = candidate, steps = 0; p >= 0 && steps <= kNodes; p = record_.nodes[Index(p)].parent, ++steps) {
    if (p == node) return true;
    if (!record_.nodes[Index(p)].used) return false;
  }
  return false;
}

bool CSoundTree::SetParent(int node, int parent) {
  if (!open_ || !InRange(node) || parent < -1 || parent >= kNodes) return false;
  // Example: with 5 under 2, SetParent(2, 5) is refused because 2 would become its own ancestor.
  if (parent >= 0 && IsDescendant(parent, node)) return false;
  SOUNDTREENODE& n = record_.nodes[Index(node)];
  // Only an already-used node counts in its old parent's child count, matching the rule that
  // Decode checks.
  if (n.used && n.parent >= 0) {
    SOUNDTREENODE& old = record_.nodes[Index(n.parent)];
    if (old.children > 0) --old.children;
  }
  if (parent >= 0) ++record_.nodes[Index(parent)].children;
  n.parent = static_cast<std::int16_t>(parent);
  // Linking always puts the node in use, clears deleted and mark, and raises highest when needed.
  n.used = 1;
  n.deleted = 0;
  n.mark = 0;
  record_.highest = static_cast<std::int16_t>(std::max<int>(record_.highest, node));
  WriteRecord();
  return true;
}

void CSoundTree::DeleteNodeDetFile(int node) const {
  // GetNodeFileName answers empty for a closed tree or an out-of-range node, so nothing is deleted
  // then.
  const std::string wave = GetNodeFileName(node);
  if (!wave.empty()) DeleteIfPresent(CompanionFilePath(wave, "DET"));
}

void CSoundTree::FreeNode(int node) {
  SOUNDTREENODE& n = record_.nodes[Index(node)];
  // The parent is read before the link is cleared, because the cascade below needs it.
  const int parent = n.parent;
  n.used = 0;
  n.parent = -1;
  const std::string wave = GetNodeFileName(node);
  // Only the INF and DET companions are deleted here; the soundfile itself is the caller's.
  DeleteIfPresent(CompanionFilePath(wave, "INF"));
  DeleteNodeDetFile(node);
  // The root has no parent: nothing above it loses a child.
  if (!InRange(parent)) return;
  SOUNDTREENODE& p = record_.nodes[Index(parent)];
  if (p.children > 0) --p.children;
  // A parent kept only for its children is passed to RemoveNode. RemoveNode frees it once its
  // count reaches 0, so freeing climbs through each deleted ancestor that loses its last child.
  if (p.used && p.deleted) RemoveNode(parent);
}

// Example: with root 0, 1 under 0 and 2 under 1, RemoveNode(1) marks 1 deleted and answers 2.
// RemoveNode(2) then frees 2, whose FreeNode drops 1's count to 0 and frees 1 too, and the call
// answers 3.
int CSoundTree::RemoveNode(int node) {
  if (!open_ || !IsUsed(node)) return 1;
  SOUNDTREENODE& n = record_.nodes[Index(node)];
  if (!n.deleted) {
    if (n.children > 0) {
      n.deleted = 1;
      DeleteNodeDetFile(node);
      WriteRecord();
      return 2;
    }
    FreeNode(node);
    WriteRecord();
    return 3;
  }
  if (n.children > 0 || node == 0) return 0;
  FreeNode(node);
  WriteRecord();
  return 1;
}

std::string CSoundTree::GetNodeFileName(int node) const {
  // Example: stem "TAKE__" and node 7 give the folder followed by "TAKE__07.WAV".
  if (!open_ || !InRange(node)) return {};
  // Files copied from other systems may carry the name in another case (a root made from
  // "take.wav" keeps its ".wav"): an existing file of that name in any case is the node's.
  return FindCompanionFile(folder_ + stem_ + TwoDigits(node) + ".WAV");
}

void CSoundTree::MakeRootInfo(const std::string& wavePath) const {
  std::string infPath;
  // A soundfile name without '.' gives no info file and nothing is written. Save reports its own
  // failure.
  if (!GetInfoFileName(wavePath, infPath)) return;
  CSoundInfo info;
  info.rootFlag = 1;
  info.UpdateFromWave(wavePath);
  info.Save(infPath);
}

void CSoundTree::Verify() {
  if (!open_) return;
  // The loop condition rechecks open_ on each pass, since the calls below are given this tree.
  for (int node = 0; node < kNodes && open_; ++node) {
    const std::string wave = GetNodeFileName(node);
    const std::string inf = CompanionFilePath(wave, "INF");
    const bool waveExists = FileExists(wave);
    if (IsUsed(node)) {
      const SOUNDTREENODE& n = record_.nodes[Index(node)];
      // A used node whose soundfile is gone is removed. A node already marked deleted is expected
      // to lack its file and is left alone.
      if (!n.deleted && !waveExists) RemoveNode(node);
      if (waveExists && !FileExists(inf)) {
        if (node == 0) {
          MakeRootInfo(wave);
        } else {
          // A node file without an info file is registered again as derived from its parent, or
          // from the root when the parent link is out of range.
          const int parent = InRange(n.parent) ? n.parent : 0;
          RegisterDerivedFile(GetNodeFileName(parent), wave, kUnknownCode, nullptr, true, this);
        }
      }
    } else if (waveExists) {
      if (node == 0) {
        // A root file without a tree node becomes the root again.
        if (!FileExists(inf)) MakeRootInfo(wave);
        // SetParent(0, -1) puts the root back in use with no parent.
        SetParent(0, -1);
      } else if (FileExists(inf)) {
        CSoundInfo info;
        info.Load(inf);
        // An unused node with an info file goes under the node named by its sourceFile. If that
        // name gives no node, or the link is refused, it goes under the root.
        const int source = GetNodeNumber(info.sourceFile);
        if (!InRange(source) || !SetParent(node, source)) SetParent(node, 0);
      } else {
        // A soundfile with neither a node nor an info file is registered as derived from the root.
        RegisterDerivedFile(GetNodeFileName(0), wave, kUnknownCode, nullptr, true, this);
      }
    }
  }
  // The open-file list is refreshed even when nothing changed.
  SoundTreeWindows().RefreshOpenFiles();
}

void CSoundTree::CycleMark(int node) {
  if (!open_ || !InRange(node)) return;
  SOUNDTREENODE& n = record_.nodes[Index(node)];
  // Example: the mark steps 0, 1, 2, 3 and back to 0. The node's used flag is not checked.
  n.mark = static_cast<std::int16_t>(n.mark >= kMaxMark ? 0 : n.mark + 1);
  WriteRecord();
}

bool CSoundTree::CanDelete(int node) const {
  // An out-of-range node answers true, as does an unused node whatever its stored child count.
  if (!InRange(node)) return true;
  const SOUNDTREENODE& n = record_.nodes[Index(node)];
  return !(n.used && n.children > 0);
}

int CSoundTree::FormatLines(std::vector<std::string>& lines, std::vector<int>& nodeOfLine, int step,
                            int firstIndent) const {
  lines.clear();
  nodeOfLine.clear();
  if (!open_) return 0;
  // A negative step or firstIndent counts as 0.
  step = std::max(step, 0);
  firstIndent = std::max(firstIndent, 0);
  // Children in increasing node number; a node whose parent is not in use hangs under
  // the root.
  std::array<std::vector<int>, kNodes> children;
  // Node 0 is the starting point and is never listed as anyone's child.
  for (int node = 1; node < kNodes; ++node) {
    if (!IsUsed(node)) continue;
    const int parent = record_.nodes[Index(node)].parent;
    children[Index(IsUsed(parent) ? parent : 0)].push_back(node);
  }
  // Depth first from the root. continues[k]: the ancestor at depth k still has children
  // to come below the current line, so its column carries a vertical line.
  struct Visit {
    int node;
    int depth;
  };
  std::vector<Visit> stack = {{0, 0}};
  std::vector<bool> continues;
  std::array<bool, kNodes> seen{};
  constexpr std::size_t kMaxText = kLineLength - 1;
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    if (seen[Index(v.node)]) continue;
    seen[Index(v.node)] = true;
    const auto depth = static_cast<std::size_t>(v.depth);
    // continues holds one entry per ancestor depth; cutting it to the current depth drops the
    // entries of deeper branches already printed.
    continues.resize(depth);
    if (depth > 0) {
      // Whether this node's parent has further children after it: a sibling waits on the
      // stack at the same depth.
      const bool moreSiblings = !stack.empty() && stack.back().depth == v.depth;
      continues.back() = moreSiblings;
    }
    // An unused root prints no line, but its children still print at depth 1.
    if (IsUsed(v.node)) {
      const SOUNDTREENODE& n = record_.nodes[Index(v.node)];
      auto column = [&](std::size_t level) {
        return static_cast<std::size_t>(firstIndent) + level * static_cast<std::size_t>(step);
      };
      std::string line(column(depth), ' ');
      line += stem_ + TwoDigits(v.node);
      // A deleted node shows " (D)" instead of marks. Example: mark 2 adds a space and two
      // left/right glyph pairs.
      if (n.deleted) {
        line += " (D)";
      } else if (n.mark > 0) {
        line += ' ';
        for (int i = 0; i < n.mark; ++i) line += {kGlyphMarkLeft, kGlyphMarkRight};
      }
      // Example with firstIndent 2 and step 4: a depth-2 node's name starts at column 10. Column 2
      // gets the vertical glyph if its depth-0 ancestor has more children to come. Column 6 gets
      // the branch or last-branch glyph, and columns 7 to 9 get the horizontal glyph.
      if (depth > 0) {
        for (std::size_t level = 0; level + 1 < depth; ++level) {
          if (continues[level]) line[column(level)] = kGlyphVertical;
        }
        const std::size_t parentColumn = column(depth - 1);
        line[parentColumn] = continues[depth - 1] ? kGlyphBranch : kGlyphLastBranch;
        for (std::size_t c = parentColumn + 1; c < column(depth); ++c) line[c] = kGlyphHorizontal;
      }
      if (line.size() > kMaxText) line.resize(kMaxText);
      lines.push_back(std::move(line));
      nodeOfLine.push_back(v.node);
    }
    const std::vector<int>& kids = children[Index(v.node)];
    // Children are pushed in reverse, so the lowest-numbered child is popped and printed first.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, v.depth + 1});
  }
  return static_cast<int>(lines.size());
}
