// What every DEC disk controller of zq is: an object on the processor's device bus that owns
// its registers, its drives (each a DriveImage), its interrupt line and its countdown, and
// can boot from one of its drives as DEC's boot ROMs do.
//
// A machine makes its controllers (dec_units.h), attaches each to the bus after
// initialiseProcessor, gives drives their images, and boots one drive with bootFrom: the
// controller itself reads the drive's block 0 to address 0 through its own registers (as
// the ROM's code does), and the guest starts at 0 with R0 = the unit and R1 = the CSR's
// address.
#pragma once

#include <cstdint>
#include <string>

#include "drive_image.h"

namespace zq::dec {

class DiskController {
 public:
  virtual ~DiskController();

  // RT-11's two-letter name of the device: "RK", "DL", "DX", "DY".
  virtual const char* deviceName() const = 0;
  // Drives 0 .. driveCount() - 1.
  virtual int driveCount() const = 0;
  // The address of its first register, the CSR the boot code hands on in R1.
  virtual uint16_t csrAddress() const = 0;

  // Attaches registers, interrupt line, countdown and reset to the bus (after
  // initialiseProcessor; again after every later initialiseProcessor).
  virtual void attachToBus() = 0;

  // Gives drive `unit` the pack `image` and sets the image's capacity from the device type.
  // Returns an empty string, or the start-up message (one line ending in "\n") that says why
  // this image cannot be such a drive; the drive is left without a pack then.
  virtual std::string attachDrive(int unit, DriveImage image) = 0;

  // The boot ROM's read: block 0 of drive `unit` to memory from address 0, done through the
  // controller's registers like any guest would (service calls run until it is done). True
  // when the read ended without an error.
  virtual bool bootRead(int unit) = 0;

 protected:
  // Marks a function of this controller in progress or ended. While any controller has one,
  // the guest is never idle (its loop ends by itself when the function does): the idle
  // detector does not sleep and WAIT does not block on the host.
  void setInProgress(bool inProgress);
  bool inProgress() const { return inProgress_; }

  // Makes service calls until `done(context)` holds, at most `limit` of them; true if it held.
  static bool serviceUntil(bool (*done)(void* context), void* context, int limit);

 private:
  bool inProgress_ = false;
};

// Boots drive `unit` of `controller`: its bootRead, then R0 = unit, R1 = CSR, PC = 000000.
// False (the registers untouched) when the read failed.
bool bootFrom(DiskController& controller, int unit);

}  // namespace zq::dec
