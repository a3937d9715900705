#pragma once
// The input/output component: receives what scripts write to their standard
// streams, cuts it into lines and hands each line to the host, at once or
// through a queue a descendant drains later; supplies what scripts read.

#include "vcl/Component.h"
#include "vcl/OS.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace pyhost {

/// Receives one delivered line (without its line end).
using TSendDataEvent = vcl::TEvent<void(vcl::TObject* Sender, const std::string& Data)>;
/// Supplies the text of one read; `Data` comes in empty and may be set.
using TReceiveDataEvent = vcl::TEvent<void(vcl::TObject* Sender, std::string& Data)>;

/// Line assembly between the interpreter's standard streams and the host.
///
/// `Write` may be called from several threads at once: each writer holds the
/// component's lock while it assembles lines, so every line is delivered
/// whole. With `DelayWrites` false a completed line goes to `SendData` on the
/// writing thread, lock held; with `DelayWrites` true it is appended to the
/// pending queue (which keeps the newest `MaxLines` lines) and
/// `AddPendingWrite` is called, so that a descendant can deliver it later,
/// typically on the main thread.
class TPythonInputOutput : public vcl::TComponent {
    VCL_DECLARE_CLASS(TPythonInputOutput)
public:
    /// Defaults: `MaxLines` 1000, `MaxLineLength` 256, `DelayWrites` false.
    explicit TPythonInputOutput(vcl::TComponent* owner);
    /// Drops the queued lines and the unfinished line.
    ~TPythonInputOutput() override;

    /// Most lines the pending queue keeps (the oldest go first).
    std::int32_t MaxLines() const noexcept { return maxLines_.load(std::memory_order_relaxed); }
    /// Sets `MaxLines` (no lock: scripts change it while others write).
    void SetMaxLines(std::int32_t value) noexcept {
        maxLines_.store(value, std::memory_order_relaxed);
    }
    /// Length beyond which an unfinished line is delivered as a piece.
    std::int32_t MaxLineLength() const noexcept {
        return maxLineLength_.load(std::memory_order_relaxed);
    }
    /// Sets `MaxLineLength`.
    void SetMaxLineLength(std::int32_t value) noexcept {
        maxLineLength_.store(value, std::memory_order_relaxed);
    }
    /// Queue completed lines instead of delivering them at once.
    bool DelayWrites() const noexcept { return delayWrites_.load(std::memory_order_relaxed); }
    /// Sets `DelayWrites`; lines already queued stay queued.
    void SetDelayWrites(bool value) noexcept {
        delayWrites_.store(value, std::memory_order_relaxed);
    }
    /// Receives each delivered line.
    const TSendDataEvent& OnSendData() const noexcept { return onSendData_; }
    /// Assigns `OnSendData`.
    void SetOnSendData(const TSendDataEvent& value) noexcept { onSendData_ = value; }
    /// Supplies the text a script reads.
    const TReceiveDataEvent& OnReceiveData() const noexcept { return onReceiveData_; }
    /// Assigns `OnReceiveData`.
    void SetOnReceiveData(const TReceiveDataEvent& value) noexcept { onReceiveData_ = value; }

    /// Enters the component's lock (recursive); pair with `Unlock`.
    void Lock() { lock_.Enter(); }
    /// Leaves the component's lock.
    void Unlock() { lock_.Leave(); }

    /// Cuts `str` into lines: LF ends a line, TAB and every byte from 32 up
    /// are kept, other control characters (CR included) are dropped; a line
    /// longer than `MaxLineLength` is delivered in pieces. Text after the
    /// last LF waits for the next call. Thread-safe. An exception of the
    /// delivery leaves the line it was delivering in the buffer.
    void Write(std::string_view str);
    /// `Write` of `str` followed by one LF.
    void WriteLine(std::string_view str);
    /// Appends a line to the pending queue; beyond `MaxLines` the oldest line
    /// is dropped instead of calling `AddPendingWrite`. Call with the lock held
    /// when other threads may write.
    void AddWrite(const std::string& str);

    /// Delivers one line; fires `OnSendData` when assigned.
    virtual void SendData(const std::string& Data);
    /// Supplies the text of a read into `Data` (which comes in empty from
    /// scripts); fires `OnReceiveData` when assigned.
    virtual void ReceiveData(std::string& Data);
    /// Told once for each line queued within `MaxLines`, lock held; arranges
    /// that the line is delivered later. Does nothing here.
    virtual void AddPendingWrite();
    /// Delivers one piece of an over-long unfinished line (the rest of the
    /// line follows in later deliveries); calls `SendData` here, so a host
    /// sees each piece as a line. A descendant that shows text as a stream
    /// overrides it to show the piece without a line end of its own. Called
    /// where `SendData` would be; queued pieces (`DelayWrites`) come out of
    /// the queue as lines.
    virtual void SendPiece(const std::string& Data);

    /// The queue of lines waiting for delivery, oldest first. Hold the lock
    /// (`Lock`/`Unlock`) while touching it.
    std::deque<std::string>& PendingQueue() noexcept { return pending_; }
    /// Takes the oldest queued line into `line` under the lock; false when
    /// the queue is empty.
    bool TakePendingWrite(std::string& line);
    /// Number of queued lines (taken under the lock).
    std::size_t PendingCount();
    /// The text after the last line end, not delivered yet (taken under the lock).
    std::string UnfinishedLine();
    /// How many queued lines the `MaxLines` limit dropped since the last
    /// call, which starts the count again (taken under the lock). The dropped
    /// lines all came before the line now at the front of the queue, so a
    /// descendant that shows a notice of the loss shows it there.
    std::size_t TakeDroppedCount();

private:
    std::size_t PieceLength() const noexcept;
    void FlushLine(std::size_t length, bool isPiece);
    void TakeWritersLine();

    std::atomic<std::int32_t> maxLines_{1000};
    std::string line_;           // the line being assembled, of lineWriter_
    std::thread::id lineWriter_; // the thread whose text line_ holds
    std::unordered_map<std::thread::id, std::string> parkedLines_; // other threads' begun lines
    vcl::TCriticalSection lock_;
    std::deque<std::string> pending_;
    std::size_t dropped_ = 0;
    std::atomic<bool> delayWrites_{false};
    std::atomic<std::int32_t> maxLineLength_{256};
    TSendDataEvent onSendData_;
    TReceiveDataEvent onReceiveData_;
};

} // namespace pyhost
