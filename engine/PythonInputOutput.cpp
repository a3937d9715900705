#include "engine/PythonInputOutput.h"

#include <mutex>
#include <utility>

namespace pyhost {

namespace {

using IO = TPythonInputOutput;

constexpr vcl::TPropInfo kInputOutputProps[] = {
    vcl::Prop<&IO::MaxLines, &IO::SetMaxLines>("MaxLines", vcl::tkInteger, "Integer")
        .WithDefault(1000),
    vcl::Prop<&IO::MaxLineLength, &IO::SetMaxLineLength>("MaxLineLength", vcl::tkInteger, "Integer")
        .WithDefault(256),
    vcl::Prop<&IO::DelayWrites, &IO::SetDelayWrites>("DelayWrites", vcl::tkEnumeration, "Boolean")
        .WithDefault(0),
    vcl::Prop<&IO::OnSendData, &IO::SetOnSendData>("OnSendData", vcl::tkMethod, "TSendDataEvent"),
    vcl::Prop<&IO::OnReceiveData, &IO::SetOnReceiveData>("OnReceiveData", vcl::tkMethod,
                                                         "TReceiveDataEvent"),
};

/// Length of an incomplete UTF-8 sequence at the end of `s` (0 when the
/// text ends on a character boundary, or does not look like UTF-8 there).
std::size_t IncompleteUtf8Tail(const std::string& s) noexcept {
    std::size_t n = s.size();
    std::size_t continuation = 0;
    while (continuation < 3 && continuation < n &&
           (static_cast<unsigned char>(s[n - 1 - continuation]) & 0xC0) == 0x80)
        ++continuation;
    if (continuation == n) return 0;
    auto lead = static_cast<unsigned char>(s[n - 1 - continuation]);
    std::size_t need = (lead & 0xE0) == 0xC0   ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    return need > continuation + 1 ? continuation + 1 : 0;
}

/// TAB and every byte from 32 up belong to a line; LF ends it; the rest is dropped.
constexpr bool IsKept(unsigned char c) noexcept {
    return c >= 32 || c == '\t';
}

} // namespace

VCL_DEFINE_CLASS(TPythonInputOutput, vcl::TComponent, "PythonInputOutput", kInputOutputProps, true,
                 vcl::ComponentCreator<TPythonInputOutput>)

TPythonInputOutput::TPythonInputOutput(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TPythonInputOutput::~TPythonInputOutput() = default;

// A line one thread has begun is finished by that thread: the text of
// another goes to a line of its own (print() writes a line's text and its
// end in two calls, between which another thread may write), so the lines
// of several writers are never mixed. Called with the lock held.
void TPythonInputOutput::TakeWritersLine() {
    const std::thread::id me = std::this_thread::get_id();
    if (me == lineWriter_) return;
    if (!line_.empty()) parkedLines_[lineWriter_].swap(line_);
    lineWriter_ = me;
    if (auto it = parkedLines_.find(me); it != parkedLines_.end()) {
        line_.swap(it->second);
        parkedLines_.erase(it);
    }
}

void TPythonInputOutput::Write(std::string_view str) {
    std::lock_guard guard(lock_);
    TakeWritersLine();
    const char* p = str.data();
    const char* const end = p + str.size();
    while (p < end) {
        // Kept characters are appended in runs, each run stopping where the
        // buffer first grows past the limit (which delivers a piece) or at a
        // control character.
        const std::int64_t limit = MaxLineLength();
        const std::int64_t room = limit + 1 - static_cast<std::int64_t>(line_.size());
        const char* stop = room > 0 && room < end - p ? p + room : end;
        if (room <= 0) stop = p + 1;
        const char* q = p;
        while (q < stop && IsKept(static_cast<unsigned char>(*q)))
            ++q;
        if (q > p) {
            line_.append(p, q);
            p = q;
            if (static_cast<std::int64_t>(line_.size()) > limit) FlushLine(PieceLength(), true);
            continue;
        }
        if (*p == '\n') FlushLine(line_.size(), false);
        // Every other control character (CR included) is dropped.
        ++p;
    }
}

void TPythonInputOutput::WriteLine(std::string_view str) {
    std::lock_guard guard(lock_);
    Write(str);
    Write("\n");
}

// An over-long line is cut where it exceeds the limit, but never inside a
// UTF-8 sequence: the bytes of a character split by the limit start the
// next piece, so every piece a host shows is valid text.
std::size_t TPythonInputOutput::PieceLength() const noexcept {
    std::size_t tail = IncompleteUtf8Tail(line_);
    return tail < line_.size() ? line_.size() - tail : line_.size();
}

void TPythonInputOutput::FlushLine(std::size_t length, bool isPiece) {
    // The piece leaves the buffer before delivery, so a handler that writes
    // again (re-entering the recursive lock) starts a fresh line; when the
    // delivery fails the piece goes back in front, and comes out again with
    // the next line.
    std::string piece;
    if (length == line_.size()) {
        piece.swap(line_);
    } else {
        piece.assign(line_, 0, length);
        line_.erase(0, length);
    }
    try {
        if (DelayWrites())
            AddWrite(piece);
        else if (isPiece)
            SendPiece(piece);
        else
            SendData(piece);
    } catch (...) {
        line_.insert(0, piece);
        throw;
    }
    if (line_.empty()) { // keep the buffer's capacity for the next line
        piece.clear();
        line_.swap(piece);
    }
}

void TPythonInputOutput::AddWrite(const std::string& str) {
    std::lock_guard guard(lock_);
    pending_.push_back(str);
    if (static_cast<std::int64_t>(pending_.size()) > MaxLines()) {
        pending_.pop_front();
        ++dropped_;
    } else
        AddPendingWrite();
}

void TPythonInputOutput::SendData(const std::string& Data) {
    if (onSendData_) onSendData_(this, Data);
}

void TPythonInputOutput::ReceiveData(std::string& Data) {
    if (onReceiveData_) onReceiveData_(this, Data);
}

void TPythonInputOutput::AddPendingWrite() {}

void TPythonInputOutput::SendPiece(const std::string& Data) {
    SendData(Data);
}

bool TPythonInputOutput::TakePendingWrite(std::string& line) {
    std::lock_guard guard(lock_);
    if (pending_.empty()) return false;
    line = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

std::string TPythonInputOutput::UnfinishedLine() {
    std::lock_guard guard(lock_);
    return line_;
}

std::size_t TPythonInputOutput::TakeDroppedCount() {
    std::lock_guard guard(lock_);
    return std::exchange(dropped_, 0);
}

std::size_t TPythonInputOutput::PendingCount() {
    std::lock_guard guard(lock_);
    return pending_.size();
}

} // namespace pyhost
