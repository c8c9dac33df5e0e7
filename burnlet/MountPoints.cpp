/*
 * Turns the kernel's mount table into the browser's drive list and tells which kind of drive a
 * path lies on. ParseMounts reads each line's device, mount point and type, decodes the mount
 * point's octal escapes, drops pseudo file systems and system paths, and classifies the rest with
 * KindOf, with "/" always first. SystemMountPoints feeds it /proc/self/mounts, and DriveKindOf
 * picks the longest mount point a path lies under.
 */
#include "burnlet/MountPoints.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>

#include <fstream>

namespace {

bool IsPseudo(const std::string& type, const std::string& path) {
  static const std::set<std::string> kPseudo = {
      "proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore",
      "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "autofs", "binfmt_misc",
      "efivarfs", "rpc_pipefs", "nsfs", "overlay", "squashfs", "ramfs", "selinuxfs", "fuse.portal",
      "fuse.gvfsd-fuse"};
  if (kPseudo.count(type)) return true;
  for (const char* prefix : {"/proc", "/sys", "/dev", "/run/user", "/snap"}) {
    const std::string p(prefix);
    // The prefix is matched with a trailing slash, so "/sys" and "/sys/fs" count while "/system"
    // does not.
    if (path == p || path.rfind(p + "/", 0) == 0) return true;
  }
  return false;
}

DriveKind KindOf(const std::string& type, const std::string& device, const std::string& path) {
  // The tests run in order, so an iso9660 file system mounted under /media is CdRom, not
  // Removable.
  if (type == "iso9660" || type == "udf" || device.rfind("/dev/sr", 0) == 0) return DriveKind::CdRom;
  static const std::set<std::string> kRemote = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs",
                                                "afs", "ceph", "glusterfs", "davfs"};
  if (kRemote.count(type)) return DriveKind::Remote;
  if (path.rfind("/media/", 0) == 0 || path.rfind("/run/media/", 0) == 0 || path.rfind("/mnt/", 0) == 0)
    return DriveKind::Removable;
  return DriveKind::Fixed;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      // Three octal digits: "\040" gives 0 x 64 + 4 x 8 + 0 = 32, a space, so "/mnt/My\040Disk"
      // becomes "/mnt/My Disk".
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::vector<MountPoint> ParseMounts(const std::string& table) {
  std::vector<MountPoint> mounts{{"/", DriveKind::Fixed}};
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, path, type;
    if (!(fields >> device >> path >> type)) continue;
    path = Unescape(path);
    if (path.empty() || path[0] != '/' || IsPseudo(type, path)) continue;
    const DriveKind kind = KindOf(type, device, path);
    // The leading "/" entry exists even when the table has no such line, and a "/" line only sets
    // its kind.
    if (path == "/") {
      mounts[0].kind = kind;
      continue;
    }
    if (std::none_of(mounts.begin(), mounts.end(), [&](const MountPoint& m) { return m.path == path; }))
      mounts.push_back({path, kind});
  }
  return mounts;
}

std::vector<MountPoint> SystemMountPoints() {
  // A table of the kernel's reports no size, so it is read as a stream.
  std::ifstream in("/proc/self/mounts");
  if (!in) return {{"/", DriveKind::Fixed}};
  std::ostringstream table;
  table << in.rdbuf();
  return ParseMounts(table.str());
}

DriveKind DriveKindOf(const std::vector<MountPoint>& mounts, const std::string& path) {
  const MountPoint* best = nullptr;
  for (const MountPoint& m : mounts) {
    // Every path lies under "/". With "/" and "/media/usb" in the list, "/media/usb/a" takes the
    // longer one, Removable, while "/media/usbx" falls back to "/".
    const bool under = m.path == "/" || path == m.path || path.rfind(m.path + "/", 0) == 0;
    if (under && (!best || m.path.size() > best->path.size())) best = &m;
  }
  return best ? best->kind : DriveKind::Fixed;
}
