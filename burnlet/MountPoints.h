#pragma once
// The "drives" of Burnlet's file browser on a system without drive letters: "/" and the
// mount points of real file systems (pseudo file systems such as proc, sysfs, tmpfs and
// cgroup left out), each with the kind of medium its picture shows. Qt-free.

#include <string>
#include <vector>

enum class DriveKind { Fixed, Removable, Remote, CdRom };

struct MountPoint {
  std::string path;  // the mount point
  DriveKind kind = DriveKind::Fixed;
};

// Parses the lines of a mounts table (/proc/self/mounts: device, mount point, type, ...):
// "/" first, then the others in table order, each once. Octal escapes (\040) are decoded.
std::vector<MountPoint> ParseMounts(const std::string& table);
// The mount points of this system; "/" alone when the table cannot be read.
std::vector<MountPoint> SystemMountPoints();
// The kind of the mount point under which a path lies.
DriveKind DriveKindOf(const std::vector<MountPoint>& mounts, const std::string& path);
