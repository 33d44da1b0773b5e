/*
 * Runs one socket scan as four requests under one link transaction and judges the result as a pin
 * contact. SocketWatch turns each result into AutoRun decisions. SocketMailbox merges readings and
 * decisions under a mutex until the window thread takes them.
 */
#include "operations/socket_watch.h"

#include "link/usb_transport.h"

SocketReading ReadSocket(RequestLink& link) {
    LinkTransaction hold;  // the four requests of one scan stay together
    SocketReading reading;
    using Failure = SocketReading::Failure;
    // Each step stops at the first failure and records which step failed. The status keeps
    // whatever the last successful ReadStatus left in it.
    if (!link.Request(ReqStartFpga, FpgaStartAddress, kPinScanFpgaIndex)) {
        reading.failure = Failure::FpgaStart;
        return reading;
    }
    if (!link.ReadStatus(reading.status)) {
        reading.failure = Failure::FpgaStatusRead;
        return reading;
    }
    if (!reading.status.Passed()) {
        reading.failure = Failure::FpgaStatus;
        return reading;
    }
    if (!link.Request(ReqRunRoutine, DataWindow, PinScanRoutine)) {
        reading.failure = Failure::ScanRun;
        return reading;
    }
    if (!link.ReadStatus(reading.status)) {
        reading.failure = Failure::ScanStatusRead;
        return reading;
    }
    if (!reading.status.Passed()) reading.failure = Failure::ScanStatus;
    return reading;
}

PinContactCode JudgeReading(const SocketReading& reading, const PinChipSnapshot& chip) {
    // A failed request short-circuits to LinkFailure, so a failed reading's status bytes are never
    // decoded.
    if (reading.failure != SocketReading::Failure::None) return PinContactCode::LinkFailure;
    return DecodePinContact(reading.status.bytes, chip.Data_DoNotCare, chip.AllPinFlags, chip.VccPin2Raw).code;
}

// If the previous watcher started a pass on a chip that is still seated, that chip counts as seen,
// so removing it arms this watcher.
SocketWatch::SocketWatch(const Start& start)
    : chipSeen_(start.threadStartedRun && start.chipWasPresent), emptySeen_(start.emptySeenFlag) {}

SocketWatch::Decision SocketWatch::Poll(PinContactCode result) {
    Decision decision;
    if (result == PinContactCode::NoChip && !emptySeen_) {
        // The first empty socket since the AutoRun button arms this watcher even without a chip seen.
        firstEmpty_ = true;
        emptySeen_ = true;
        decision.firstEmpty = true;
    }
    switch (result) {
    case PinContactCode::Contact:
        chipSeen_ = true;
        if (armed_ || firstEmpty_) {
            armed_ = false;
            firstEmpty_ = false;
            decision.startPass = true;
        }
        break;
    case PinContactCode::NoChip:
        // Arming needs a chip seen earlier. An empty socket before any chip arms nothing unless it
        // is the first empty since AutoRun.
        if (chipSeen_) armed_ = true;  // taken out: the next good seat starts a pass
        break;
    case PinContactCode::BadContact: break;  // a badly seated chip neither arms nor starts anything
    case PinContactCode::LinkFailure: decision.stop = true; break;
    }
    return decision;
}

bool SocketMailbox::Put(const std::optional<SocketReading>& reading, const SocketWatch::Decision& decision) {
    const std::lock_guard lock(mutex_);
    if (reading) letter_.reading = reading;
    letter_.firstEmpty |= decision.firstEmpty;
    letter_.startPass |= decision.startPass;
    letter_.stop |= decision.stop;
    // Flags are ORed in until taken, so no decision is lost between takes. Only the put that finds
    // the box empty returns true, which wakes the window once per take.
    const bool wake = !full_;
    full_ = true;
    return wake;
}

SocketMailbox::Letter SocketMailbox::Take() {
    const std::lock_guard lock(mutex_);
    Letter taken = letter_;
    letter_ = {};
    full_ = false;
    return taken;
}

SocketMailbox::Letter SocketMailbox::Peek() const {
    const std::lock_guard lock(mutex_);
    return letter_;
}
