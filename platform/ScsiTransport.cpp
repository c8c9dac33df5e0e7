/*
 * Answers the installed transport while one is set, else one SG_IO transport built on first use
 * and kept.
 */
#include "platform/ScsiTransport.h"

#include "platform/SgIoTransport.h"

namespace plat {

namespace {
IScsiTransport* g_installed = nullptr;
}  // namespace

IScsiTransport& ScsiTransport() {
  if (g_installed) return *g_installed;
  static SgIoTransport sgio;
  return sgio;
}

void InstallScsiTransport(IScsiTransport* transport) { g_installed = transport; }

}  // namespace plat
