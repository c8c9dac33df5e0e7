#pragma once
// CSoundTree: the soundtree of one root soundfile, the family of processed versions that
// grows from it. Node n (0 to 99) is the soundfile named by the tree's six-character stem,
// the two digits of n and ".WAV" in the tree's folder; node 00 is the root. Each node's
// info and detection files have the same name with the extensions INF and DET. The tree
// itself lives in the SFM file named by the stem in the same folder: one 1,258-byte record
// (SOUNDTREERECORD), rewritten whole at offset 0 after every change while the tree is
// open.
//
// Owned by whoever opens it for one piece of work (a registration, the soundtree dialog,
// the check after a file was deleted); the SFM file stays open read-write until Close or
// destruction. User-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/BufferedFile.h"

// One node of the stored tree, 10 bytes.
struct SOUNDTREENODE {
  std::int16_t children = 0;  // number of children
  std::int16_t parent = -1;   // parent node; -1 for none
  std::int16_t mark = 0;      // 0 to 3, shown as that many mark glyphs
  std::int16_t used = 0;
  std::int16_t deleted = 0;  // the soundfile was removed but the node still has children
  bool operator==(const SOUNDTREENODE&) const = default;
};

// The whole content of an SFM file.
struct SOUNDTREERECORD {
  static constexpr std::size_t kSize = 1258;  // [bytes]
  static constexpr int kNodes = 100;
  static constexpr std::size_t kPathField = 256;  // [bytes]

  std::string rootPath;       // at most kPathField - 1 characters
  std::int16_t highest = -1;  // highest node number in use; -1 for an empty tree
  std::array<SOUNDTREENODE, kNodes> nodes{};

  void Encode(std::uint8_t (&out)[kSize]) const;
  // Reads a stored record and checks it: the highest node, every parent link and mark in
  // range, no node its own ancestor, and every child count equal to the number of used
  // nodes that name that node as their parent. Answers false (record unchanged) for a
  // damaged one, with the reason when asked.
  bool Decode(const std::uint8_t* data, std::size_t size, std::string* reason = nullptr);
};

class CSoundTree {
 public:
  static constexpr int kNodes = SOUNDTREERECORD::kNodes;

  CSoundTree() = default;
  ~CSoundTree();
  CSoundTree(const CSoundTree&) = delete;
  CSoundTree& operator=(const CSoundTree&) = delete;

  // Opens the tree of the soundfile at path (or of any path with the same folder and
  // stem, the SFM file's own included); creates it with its root when there is no SFM
  // file yet. A damaged SFM file is refused with a message. Answers 0 when the tree is
  // open, 1 otherwise.
  int Open(const std::string& path);
  // Closes the SFM file; the tree is empty afterwards.
  void Close();
  bool IsOpen() const { return open_; }

  // The first unused node from 1 to 99; -1 when every one of them is used.
  int FindFreeNode() const;
  // Links node under parent (-1 for none) and writes the record. Refuses (false) a node
  // or parent out of range and a link that would make a node its own ancestor.
  bool SetParent(int node, int parent);
  // 1: the node was not in use, or a deleted node without children was freed; 2: a node
  // with children was marked deleted (its DET file removed); 3: a node without children
  // was freed with its INF and DET files, and deleted ancestors that were left without
  // children went with it; 0: a deleted node that still has children, or the root, stays.
  // The caller deletes the node's soundfile itself.
  int RemoveNode(int node);
  // Deletes the node's DET file when it exists.
  void DeleteNodeDetFile(int node) const;
  // The node's soundfile path: the tree's folder, the stem, the two digits and ".WAV", or
  // the existing file of that name in another letter case. Empty for a node out of range
  // or a closed tree.
  std::string GetNodeFileName(int node) const;
  // Brings the tree in line with the files on disk: a used node whose soundfile is gone is
  // removed, a node file without an info file gets a rebuilt one, and a soundfile named
  // like an unused node joins the tree. Then the open-file list is refreshed.
  void Verify();
  // mark + 1, after 3 back to 0; writes the record.
  void CycleMark(int node);
  // True unless the node is used and has children.
  bool CanDelete(int node) const;
  bool IsUsed(int node) const { return InRange(node) && record_.nodes[Index(node)].used != 0; }

  // One line per used node, depth first from the root: firstIndent + step x depth spaces,
  // the node's name (stem and digits), " (D)" for a deleted node or the mark glyphs, with
  // the connector glyphs of the soundtree font drawn into the indentation. Lines are cut
  // to kLineLength - 1 characters. nodeOfLine gets the node of each line. Answers the
  // number of lines.
  static constexpr std::size_t kLineLength = 128;  // [bytes] with the terminating zero
  int FormatLines(std::vector<std::string>& lines, std::vector<int>& nodeOfLine, int step,
                  int firstIndent) const;

  const SOUNDTREERECORD& Record() const { return record_; }
  const std::string& GetSfmPath() const { return sfmPath_; }
  const std::string& GetStem() const { return stem_; }
  // The tree's folder with its trailing separator; empty for the current folder.
  const std::string& GetFolder() const { return folder_; }

 private:
  static bool InRange(int node) { return node >= 0 && node < kNodes; }
  static std::size_t Index(int node) { return static_cast<std::size_t>(node); }
  // True when candidate is node itself or lies below it.
  bool IsDescendant(int candidate, int node) const;
  // Frees a node: unused, unlinked from its parent, its INF and DET files deleted; a
  // deleted parent is removed in turn.
  void FreeNode(int node);
  // Rebuilds the info file of the root from its soundfile.
  void MakeRootInfo(const std::string& wavePath) const;
  void WriteRecord();

  SOUNDTREERECORD record_;
  CBufferedFile sfm_;
  bool open_ = false;
  std::string sfmPath_;
  std::string folder_;  // with its trailing separator; empty for the current folder
  std::string stem_;
};

// The stem of a soundtree from a file name: its first six characters, from the first
// '.' among them on each replaced by '_', padded with '_' to six characters.
std::string SoundTreeStem(std::string_view fileName);

// The SFM file name of the soundtree a soundfile belongs to, without folder: the stem of
// the file name and ".SFM".
std::string GetSoundTreeFileName(const std::string& path);
// The SFM file of that soundtree beside the soundfile (in another letter case when such a
// file exists).
std::string GetSoundTreePath(const std::string& path);
