// The wake-up of a driver thread that waits on its port (the GPS and OBD
// readers, the microcontroller's command and upgrade threads): an event
// descriptor the wait polls beside the port (SerialPoll's `wakeFd`). Destroy
// signals it so that the wait ends at once instead of at its time-out.
#pragma once

class DriverWakeEvent {
public:
    // Creates the descriptor; without one (-1) the waits run to their
    // time-outs.
    DriverWakeEvent();
    ~DriverWakeEvent();
    DriverWakeEvent(const DriverWakeEvent&) = delete;
    DriverWakeEvent& operator=(const DriverWakeEvent&) = delete;

    // The descriptor to poll; -1 when there is none.
    int Fd() const { return fd_; }
    // Ends the waits on it; nothing without a descriptor.
    void Signal();
    // Forgets the signals given before a new thread starts waiting on it.
    void Drain();

private:
    const int fd_;
};
