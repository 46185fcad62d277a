#include "diskette_service.h"

#include "image_diskette.h"

namespace diskette {

ParameterTable biosParameterTable() {
  // step rate/head unload, head load/DMA, motor off, size code, sectors, gap, data length,
  // format gap, fill byte, head settle, motor start
  return ParameterTable{{0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08}};
}

namespace {
DisketteService* installed = nullptr;
}

DisketteService& service() { return installed ? *installed : imageDrives(); }

void installService(DisketteService* replacement) { installed = replacement; }

}  // namespace diskette
