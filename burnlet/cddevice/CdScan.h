#pragma once
// The listing of the hardware check tool cdscan: every device that answers INQUIRY on the
// transport's adapters (node, address, type, identification, the class the factory makes)
// and, when asked, each CD drive's disc layout. Qt-free; tested on the emulated bus.

#include <string>

struct CdScanReport {
  std::string text;  // what to print
  int devices = 0;   // devices that answered
};

// Starts the transport, lists the bus (LUN 0 of targets 0..7 of every adapter) and deletes
// the devices it made. With withToc, each drive's layout or the failure that kept it back.
CdScanReport ScanAndList(bool withToc);
