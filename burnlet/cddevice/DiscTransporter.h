#pragma once
// CDiscTransporter: the disc changer the model tables know ("DISC TRANSPORTER"), category 8.
// A device without drive behaviour of its own.

#include "burnlet/cddevice/ScsiDevice.h"

class CDiscTransporter : public CScsiDevice {
 public:
  using CScsiDevice::CScsiDevice;
};
