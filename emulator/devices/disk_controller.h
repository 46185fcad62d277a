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

  // Drive `unit` is there but has no pack (its image could not be opened): the guest sees
  // a drive that is not ready rather than none. By default the same as no drive at all.
  virtual void attachDriveWithoutPack(int unit) { (void)unit; }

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

  // The controller's functions in progress, counted down on the bus by one countdown of its
  // own: up to kSlots at once (one a drive, for controllers whose drives seek on their own),
  // each ending with complete(slot) in the service call that counts it out. While any is
  // counted down the controller is in progress (setInProgress). attachTimer belongs in
  // attachToBus.
  static constexpr int kSlots = 8;
  void attachTimer();
  // Starts (or restarts) slot's countdown: complete(slot) `serviceCalls` calls from now
  // (at least 1, so never within the instruction that started it).
  void schedule(int slot, int32_t serviceCalls);
  void cancel(int slot);
  void cancelAll();
  bool scheduled(int slot) const { return pending_[slot]; }
  virtual void complete(int slot) = 0;

 private:
  static void expired(void* controller);
  void advance(int32_t elapsed);
  void rearm();

  bool inProgress_ = false;
  int countdown_ = -1;
  int32_t armed_ = 0;  // the countdown's interval as last set
  bool pending_[kSlots] = {};
  int32_t left_[kSlots] = {};  // calls left, as of the countdown's last setting
};

// Boots drive `unit` of `controller`: its bootRead, then R0 = unit, R1 = CSR, PC = 000000.
// False (the registers untouched) when the read failed.
bool bootFrom(DiskController& controller, int unit);

}  // namespace zq::dec
