/*
 * Produces the cdscan listing. It starts the SCSI transport, empties the device registry and sends
 * INQUIRY to LUN 0 of targets 0–7 on every adapter. The factory may make a device from each reply,
 * and each answering target gets one row with its node, address, peripheral type, vendor, product,
 * revision and class. With withToc, each CD drive also gets its disc layout, or the failure that
 * prevented reading it. The registry is emptied again at the end, so the devices shown are only
 * those this scan created.
 */
#include "burnlet/cddevice/CdScan.h"

#include <cstdio>
#include <memory>

#include "burnlet/cddevice/CdDrive.h"
#include "burnlet/cddevice/CdErrors.h"
#include "burnlet/cddevice/DeviceRegistry.h"

namespace {

// printf-style formatting into a 256-byte line; snprintf cuts anything longer, so a row never
// overruns the buffer.
std::string Format(const char* format, auto... values) {
  char line[256];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// Copies an INQUIRY text field of exactly n bytes and turns every byte outside printable ASCII
// 32–126 into '?'. A field padded with NULs or holding binary data therefore keeps its width and
// cannot break the columns.
std::string Field(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return s;
}

// Any category without a case of its own prints as "plain device".
const char* CategoryName(std::uint8_t category) {
  switch (category) {
    case kCategoryRecorder: return "recorder";
    case kCategoryReader: return "reader";
    case kCategoryChanger: return "changer";
    default: return "plain device";
  }
}

// Returns the indented track lines and the lead-out line. If reading the layout throws a MSGVEC,
// it returns instead one line holding the rendered failure.
std::string Layout(CCdDrive& drive) {
  auto layout = std::make_unique<DISCLAYOUT>();
  std::string out;
  try {
    drive.ReadDiscLayout(layout.get(), true, true);
  } catch (const MSGVEC& record) {
    std::string text = RenderMsgVec(record);
    // Each CR LF pair becomes a single space, so a multi-line failure record prints on one
    // indented line.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    return "    no disc layout: " + text + "\n";
  }
  // A kind of 5 or more has no name of its own and prints as "data" (index 1).
  static const char* const kKinds[] = {"audio", "data", "data mode 0", "data mode 1", "data mode 2"};
  for (int i = 0; i < layout->trackCount; ++i) {
    const TRACKLAYOUT& t = layout->tracks[i];
    // Rounds up to whole seconds at 75 sectors a second: length 150 gives (150 + 74) / 75 = 2,
    // printed "0:02"; length 151 gives 3, printed "0:03".
    const int seconds = (t.length + 74) / 75;
    out += Format("    track %2d  %-11s start %6d  length %6d  %2d:%02d", t.number, kKinds[t.kind < 5 ? t.kind : 1],
                  t.start, t.length, seconds / 60, seconds % 60);
    // Takes exactly 12 bytes of the ISRC, so the field needs no terminator.
    if (t.control & kControlIsrcValid) out += "  ISRC " + std::string(t.isrc, 12);
    out += "\n";
  }
  out += Format("    lead-out at %d", layout->leadOut);
  // Bit 0 of the layout flags tells whether the MCN is present; it is printed as a C string.
  if (layout->flags & 1) out += std::string("  MCN ") + layout->mcn;
  return out + "\n";
}

}  // namespace

// If the transport cannot start, the report holds only that message and the transport diagnostic,
// and devices stays 0.
CdScanReport ScanAndList(bool withToc) {
  CdScanReport report;
  plat::IScsiTransport& transport = plat::ScsiTransport();
  if (InitAspi(false) != 1) {
    report.text = "The SCSI transport cannot start.\n";
    if (!transport.Diagnostic().empty()) report.text += transport.Diagnostic() + "\n";
    return report;
  }
  // Emptying the registry first makes the count comparison below find exactly the device this scan
  // has just created.
  DeleteAllDevices();
  const int adapters = HostAdapterCount();
  std::string& out = report.text;
  out += Format("%-20s %-9s %-4s %-8s %-16s %-4s %s\n", "node", "address", "type", "vendor", "product", "rev",
                "class");
  std::uint8_t inquiry[104];
  for (int a = 0; a < adapters; ++a) {
    for (int t = 0; t < 8; ++t) {
      const auto A = static_cast<std::uint8_t>(a), T = static_cast<std::uint8_t>(t);
      // Targets that do not answer INQUIRY are skipped and not counted.
      if (InquireDevice(A, T, 0, inquiry, nullptr, false) != 1) continue;
      ++report.devices;
      // The factory may create nothing for a reply. A new device is recognised by the registry
      // count growing, and it then sits at index `before`; otherwise the row shows "(not used)".
      const int before = RegisteredDeviceCount();
      CreateDeviceFromInquiry(A, T, 0, inquiry);
      CScsiDevice* device = RegisteredDeviceCount() > before ? RegisteredDevice(before) : nullptr;
      std::string node = transport.NodeName({A, T, 0});
      if (node.empty()) node = "-";
      std::string cls = "(not used)";
      if (device) cls = std::string(DeviceClassName(device->ClassCode())) + " (" + CategoryName(device->Category()) + ")";
      // The LUN is always printed as 0. Byte 0's low five bits are the peripheral type, and bytes
      // 8, 16 and 32 start the vendor, product and revision fields.
      out += Format("%-20s %u:%u:%-5u %-4u %s %s %s %s\n", node.c_str(), a, t, 0u, inquiry[0] & 0x1Fu,
                    Field(inquiry + 8, 8).c_str(), Field(inquiry + 16, 16).c_str(), Field(inquiry + 32, 4).c_str(),
                    cls.c_str());
      // Only devices that are CCdDrive instances get a layout; other classes list just their row.
      if (withToc)
        if (auto* drive = dynamic_cast<CCdDrive*>(device)) out += Layout(*drive);
    }
  }
  DeleteAllDevices();
  // When nothing answered, the header is dropped and replaced by this single line.
  if (report.devices == 0) {
    out = Format("No SCSI device answered on %d adapter(s).\n", adapters);
  }
  // The transport diagnostic is appended whether or not any device answered.
  if (!transport.Diagnostic().empty()) out += transport.Diagnostic() + "\n";
  return report;
}
