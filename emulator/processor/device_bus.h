// The bus between the processor and the devices of the machine. A device attaches its
// registers in the I/O page, its interrupt line and its countdown of service calls; the
// processor keeps only its own register, the PSW at 177776, and the rules that are the
// machine's: interrupt checks a latency after a line begins to request (device_service.h),
// taken at priority 0 only, the first requesting line in the order of attachment, at most
// one per check.
//
// The registers are the words of `memory` at their addresses. Only operand accesses of
// instructions (operand paths) go through ioPageRead/ioPageWrite/ioPageCheck; fetches, the
// stack, vectors, disk transfers and the machine's own code use the words raw. The odd
// address of a register is its high byte, as on the hardware's bus; any other address from
// 160000 up is a bus error: trapTo(004).
//
// Every callback gets the `device` pointer it was attached with, so a device is an object
// that owns its state and there can be several of a kind (two controllers, two drives);
// devices without state of their own pass nullptr.
//
// Everything attached is removed by initialiseProcessor: a machine attaches its devices after
// it, and every device starts from its own program-start state when it attaches.
#pragma once

#include <cstdint>

namespace zq {

// A register's read: the word an instruction reads at the register's (even) `address`; a
// byte operand at the odd address gets its high byte. Null: the word as it stands in memory.
using RegisterRead = uint16_t (*)(void* device, uint16_t address);
// A register's write at its (even) `address`: `value` is the full store value, also for byte
// instructions; a byte written at the odd address comes as the register's low byte in memory
// with the new high byte.
// Null: the value is stored as it is.
using RegisterWrite = void (*)(void* device, uint16_t address, uint16_t value);
// An interrupt line's question, and the event callbacks (taken, countdown, reset).
using DeviceQuery = bool (*)(void* device);
using DeviceEvent = void (*)(void* device);

// Attaches a register at the even `address` (160000-177774); a second attachment of the
// same address replaces the first.
void attachRegister(uint16_t address, void* device = nullptr, RegisterRead read = nullptr,
                    RegisterWrite write = nullptr);

// An interrupt line: `requesting` is asked at every interrupt check made at priority 0;
// when it says yes the interrupt through `vector` is taken and `taken` (may be null) is
// called first, for a line whose request is an event rather than a level. Lines attached
// first are served first.
void attachInterrupt(uint16_t vector, void* device, DeviceQuery requesting,
                     DeviceEvent taken = nullptr);

// A countdown of service calls: `expired` runs in the service call that counts it to 0 (the
// `first`th call from now, then every `interval` calls), before the trace trap and the
// interrupt check of that call. Returns its number for countdownLeft.
int attachCountdown(int32_t first, int32_t interval, void* device, DeviceEvent expired);
// Service calls left until the countdown `number` expires (1: the next call).
int countdownLeft(int number);
// Makes the countdown `number` expire `interval` calls from now and every `interval` calls
// after that (also from inside its own `expired`, and from a register's write: a chain of
// handlers the write comes in ends in time for that call).
void setCountdownInterval(int number, int32_t interval);

// Runs at startProcessor and at every RESET instruction, in the order of attachment.
void attachReset(void* device, DeviceEvent reset);

// The value an instruction reads from `address`.
uint16_t ioPageRead(uint16_t address);
// Stores `value` as the register at `address` does it.
void ioPageWrite(uint16_t address, uint16_t value);
// Returns only if a register lives at `address`; no side effect.
void ioPageCheck(uint16_t address);

// Does a register answer at `address`? (No trap: for the console's examine and deposit.)
bool ioPageAnswers(uint16_t address);
// The reset of every attached device (RESET, and the start of the processor).
void resetDevices();

// True once requestStop (or HALT's answer) has ended the run; a device that took a key
// which ends the program uses it not to deliver the key.
bool stopPending();

// Removes every device (the PSW stays). initialiseProcessor calls it.
void detachDevices();

}  // namespace zq
