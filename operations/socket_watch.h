#pragma once
// What the socket watcher does between two waits, apart from its thread: one scan of the socket with
// nothing shown, the pure decisions taken on its results while AutoRun waits for the next chip, and the
// mailbox that carries readings and decisions to the window thread.
#include <mutex>
#include <optional>
#include <string>

#include "operations/engine_port.h"
#include "operations/pin_contact.h"

// One scan of the socket before anyone is told: the request that failed, or the status after the scan.
struct SocketReading {
    enum class Failure : uint8_t { None, FpgaStart, FpgaStatusRead, FpgaStatus, ScanRun, ScanStatusRead, ScanStatus };
    Failure failure = Failure::None;
    ProgrammerStatus status;  // after the scan; with FpgaStatus, the one after the pin-scan FPGA start

    bool operator==(const SocketReading& other) const {
        return failure == other.failure && status.bytes == other.status.bytes;
    }
};

// The pin-scan FPGA start, its status, the scan routine and the scan's status, under one link transaction.
// Allocates nothing.
SocketReading ReadSocket(RequestLink& link);

// What the judgement of a scan needs of the chip, copied on the window thread before a watcher starts.
struct PinChipSnapshot {
    std::string Data_DoNotCare;
    PinFlags AllPinFlags{};
    uint32_t VccPin2Raw = kNoSecondVccPin;
};

// The pin-contact result of a reading: LinkFailure when a request failed, else the decoded contacts.
PinContactCode JudgeReading(const SocketReading& reading, const PinChipSnapshot& chip);

// The decisions of one watcher, fed one result per poll. A watcher starts one pass at most: after a
// start (or a stop) it is done.
class SocketWatch {
public:
    // The hand-over from the watcher before and the AutoRun button's fresh start.
    struct Start {
        bool threadStartedRun = false;  // the last watcher started a pass...
        bool chipWasPresent = false;    // ...on a chip that is then still in the socket
        bool emptySeenFlag = false;     // an empty socket was seen since the AutoRun button
    };
    struct Decision {
        bool firstEmpty = false;  // the first empty socket since the AutoRun button: remember it
        bool startPass = false;   // a chip was seated after the socket was empty: close, wait, run the pass
        bool stop = false;        // the scan failed: report it once, the watcher ends
        bool Ends() const { return startPass || stop; }
        bool Any() const { return firstEmpty || startPass || stop; }
    };

    explicit SocketWatch(const Start& start);
    Decision Poll(PinContactCode result);

    bool ChipSeen() const { return chipSeen_; }
    bool Armed() const { return armed_; }
    bool FirstEmpty() const { return firstEmpty_; }

private:
    bool chipSeen_;
    bool emptySeen_;
    bool armed_ = false;
    bool firstEmpty_ = false;
};

// The one place data crosses from the watcher's thread to the window thread. The watcher puts, the
// window takes; a put reports whether the window must be woken (it took everything since).
class SocketMailbox {
public:
    struct Letter {
        std::optional<SocketReading> reading;  // the latest, when it changed
        bool firstEmpty = false;
        bool startPass = false;
        bool stop = false;
    };

    bool Put(const std::optional<SocketReading>& reading, const SocketWatch::Decision& decision);
    Letter Take();
    // What lies in the box, left there: lets a test wait for a watcher's put without running the window.
    Letter Peek() const;

private:
    mutable std::mutex mutex_;
    Letter letter_;
    bool full_ = false;
};
