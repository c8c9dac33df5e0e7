#pragma once
// CGenericCdDrive: any CD drive the model tables do not know (class code 1): the base
// behaviour of every slot, raw reads of 2,340 bytes, speed indexes up to 2.

#include "burnlet/cddevice/CdDrive.h"

class CGenericCdDrive : public CCdDrive {
 public:
  explicit CGenericCdDrive(const DEVICEDESC& desc) : CCdDrive(desc, 2340, 2, 2, 0x23) {}
};
