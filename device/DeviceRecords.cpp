/*
 * Writes the parameter record as a byte image, field by field at fixed offsets and big-endian, so
 * the result depends neither on the processor's byte order nor on structure padding. A field that
 * moves or changes width must change its offset here too.
 */
#include "DeviceRecords.h"

#include "hw/ByteOrder.h"

void DevParmsToBytes(const DEVPARMS& parms, u8 out[DEVPARMS_IMAGE_SIZE]) {
  hw::StoreBE32(out + 0x00, parms.dwHostOnly1);
  hw::StoreBE32(out + 0x04, parms.dwAdapter);
  hw::StoreBE16(out + 0x08, parms.usHostOnly2);
  hw::StoreBE16(out + 0x0A, parms.usMakerId);
  hw::StoreBE16(out + 0x0C, parms.usDeviceId);
  out[0x0E] = parms.ucDataWidth;
  out[0x0F] = parms.ucHostOnly3;
  hw::StoreBE32(out + 0x10, parms.dwDevSize);
  hw::StoreBE32(out + 0x14, parms.dwNumSectors);
  hw::StoreBE16(out + 0x18, parms.usNumPins);
  hw::StoreBE16(out + 0x1A, parms.usSupply1);
  hw::StoreBE16(out + 0x1C, parms.usSupply2);
  hw::StoreBE16(out + 0x1E, parms.usSupply3);
  hw::StoreBE32(out + 0x20, parms.dwHostOnly4);
  hw::StoreBE32(out + 0x24, parms.dwEraseTimeout);
  hw::StoreBE32(out + 0x28, parms.dwProgTimeout);
  hw::StoreBE32(out + 0x2C, parms.dwHostOnly5);
  hw::StoreBE32(out + 0x30, parms.dwBBMarkPos);
  hw::StoreBE32(out + 0x34, parms.dwCmdFlags);
  hw::StoreBE32(out + 0x38, parms.dwResetFlags);
  hw::StoreBE32(out + 0x3C, parms.dwDevFlags);
  // Five words fill 0x40 to 0x53, so the image takes 84 bytes.
  for (u32 i = 0; i < 5; ++i) hw::StoreBE32(out + 0x40 + 4 * i, parms.adwHostOnly6[i]);
}
