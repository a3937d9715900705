/*
 * Reads, writes and seeks bytes over file descriptors, growing memory, strings and registered
 * resource blocks behind one stream interface. TStream builds Size, CopyFrom and the
 * all-or-nothing buffer calls on the Read, Write and Seek that its descendants supply. The memory
 * classes share a pointer, a size and a position, and that pointer has to be set again whenever
 * the storage may have moved. Resource blocks sit in a table guarded by a mutex and have to be
 * registered before a TResourceStream can open them. Tables near the top describe the classes to
 * scripts.
 */
#include "vcl/Streams.h"

#include "vcl/Component.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vcl {

namespace {
// Buffers as a script holds them: a read gives the bytes read, a write
// takes a bytes-like object and returns the count written.
// The buffer grows with what arrives, so a large count costs no more than
// the bytes the stream really has.
TByteString ReadBytes(TStream* s, std::int64_t count) {
    // With 70000 bytes left in the stream and a count of 100000, the first round gets 65536, the
    // second asks for 34464 and gets 4464, and the loop ends with 70000 bytes.
    constexpr std::int64_t kChunk = 1 << 16;
    TByteString out;
    while (count > 0) {
        const std::int64_t want = std::min(count, kChunk);
        const std::size_t at = out.Data.size();
        out.Data.resize(at + static_cast<std::size_t>(want));
        const std::int64_t got = s->Read(out.Data.data() + at, want);
        // Cuts the buffer back to what arrived; a negative result counts as nothing read.
        out.Data.resize(at + static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
        if (got < want) break;
        count -= got;
    }
    return out;
}
std::int64_t WriteBytes(TStream* s, const TByteString& data) {
    return s->Write(data.Data.data(), static_cast<std::int64_t>(data.Data.size()));
}
// The framework's Write(buffer, offset, count): a part of the bytes, which
// must lie inside them.
std::int64_t WriteBytesPart(TStream* s, const TByteString& data, std::int64_t offset,
                            std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data.Data.size());
    // The last test subtracts instead of adding offset and count, whose sum could overflow. With
    // 10 bytes and offset 4, a count of 7 exceeds the 6 that remain and throws.
    if (offset < 0 || count < 0 || offset > size || count > size - offset)
        throw EArgumentException(Format(
            "Write of %d bytes at offset %d is outside the %d bytes given", {count, offset, size}));
    return s->Write(data.Data.data() + offset, count);
}
std::int64_t CopyFromStream(TStream* s, TStream& source, std::int64_t count) {
    return s->CopyFrom(&source, count);
}
void WriteComponentTo(TStream* s, TComponent& instance) {
    s->WriteComponent(&instance);
}

constexpr TPropInfo kStreamProps[] = {
    Prop<&TStream::Position, &TStream::SetPosition>("Position", tkInt64, "Int64").AsPublic(),
    Prop<&TStream::Size, &TStream::SetSize>("Size", tkInt64, "Int64").AsPublic(),
};
// The buffer calls go through the helpers above because a script has no raw pointers to pass.
// Write appears twice, for whole data and for a part of it, and the two differ in their
// parameters. The 0 given for CopyFrom stands for the whole source.
constexpr TMethodInfo kStreamMethods[] = {
    Method<&ReadBytes>("Read"),
    Method<&WriteBytes>("Write"),
    Method<&WriteBytesPart>("Write"),
    Method<&TStream::Seek>("Seek", TSeekOrigin::soBeginning),
    Method<&CopyFromStream>("CopyFrom", std::int64_t{0}),
    Method<&TStream::ReadComponent>("ReadComponent"),
    Method<&WriteComponentTo>("WriteComponent"),
};
constexpr TPropInfo kHandleStreamProps[] = {
    Prop<&THandleStream::Handle>("Handle", tkInteger, "THandle").AsPublic(),
};
constexpr TPropInfo kCustomMemoryStreamProps[] = {
    NotHandled("Memory", "Pointer", true),
};
constexpr TMethodInfo kCustomMemoryStreamMethods[] = {
    Method<&TCustomMemoryStream::SaveToStream>("SaveToStream"),
    Method<&TCustomMemoryStream::SaveToFile>("SaveToFile"),
};
constexpr TMethodInfo kMemoryStreamMethods[] = {
    Method<&TMemoryStream::Clear>("Clear"),
    Method<&TMemoryStream::LoadFromStream>("LoadFromStream"),
    Method<&TMemoryStream::LoadFromFile>("LoadFromFile"),
};
constexpr TPropInfo kStringStreamProps[] = {
    Prop<&TStringStream::DataString>("DataString", tkLString, "string").AsPublic(),
};
} // namespace

VCL_DEFINE_CLASS_METHODS(TStream, TObject, "Classes", kStreamProps, false, nullptr, kStreamMethods)
VCL_DEFINE_CLASS(THandleStream, TStream, "Classes", kHandleStreamProps, false, nullptr)
VCL_DEFINE_CLASS(TFileStream, THandleStream, "Classes", {}, false, nullptr)
VCL_DEFINE_CLASS_METHODS(TCustomMemoryStream, TStream, "Classes", kCustomMemoryStreamProps, false,
                         nullptr, kCustomMemoryStreamMethods)
VCL_DEFINE_CLASS_METHODS(TMemoryStream, TCustomMemoryStream, "Classes", {}, false, nullptr,
                         kMemoryStreamMethods)
VCL_DEFINE_CLASS(TStringStream, TStream, "Classes", kStringStreamProps, false, nullptr)
VCL_DEFINE_CLASS(TResourceStream, TCustomMemoryStream, "Classes", {}, false, nullptr)
VCL_DEFINE_CLASS(TStreamAdapter, TInterfacedObject, "Classes", {}, false, nullptr)

namespace {

// Being noreturn, it lets the base methods below end without returning a value.
[[noreturn]] void Abstract() {
    throw EAbstractError("Abstract Error");
}

std::string SystemText(int err) {
    return std::strerror(err);
}

// The new position of a seek within a stream of `size` bytes at `pos`.
std::int64_t SeekTarget(std::int64_t offset, TSeekOrigin origin, std::int64_t pos,
                        std::int64_t size) {
    // Only works out the target and checks nothing: soEnd with offset -10 in 100 bytes gives 90,
    // and -200 gives -100. The memory stream refuses a negative target, while the string stream
    // clamps it.
    switch (origin) {
    case TSeekOrigin::soBeginning:
        return offset;
    case TSeekOrigin::soCurrent:
        return pos + offset;
    case TSeekOrigin::soEnd:
        return size + offset;
    }
    return pos;
}

// Counts outside what a size_t and the buffers can hold are treated as 0:
// a negative count reads or writes nothing.
std::size_t Bytes(std::int64_t count) noexcept {
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

} // namespace

// Hands the pointer back so that it can be checked inside an initializer list, as TStreamAdapter
// does.
TStream* RequireStream(TStream* stream, const char* what) {
    if (!stream) throw EArgumentException(Format("%s must not be nil", {what}));
    return stream;
}

// --- TStream -------------------------------------------------------------------

std::int64_t TStream::Read(void*, std::int64_t) {
    Abstract();
}
std::int64_t TStream::Write(const void*, std::int64_t) {
    Abstract();
}
std::int64_t TStream::Seek(std::int64_t, TSeekOrigin) {
    Abstract();
}
// The base ignores a new size; a stream that can be resized overrides this.
void TStream::SetSize(std::int64_t) {}

// Found by seeking to the end and back, so the position is the same afterwards. Seek is not const,
// hence the cast. A descendant's Seek must therefore return the position it reached.
std::int64_t TStream::Size() const {
    auto* self = const_cast<TStream*>(this);
    const std::int64_t pos = self->Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t size = self->Seek(0, TSeekOrigin::soEnd);
    self->Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

// All or nothing: Read may return fewer bytes, but here that is an error. The bytes that did
// arrive have been consumed by then. A count of 0 or less does nothing.
void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* source, std::int64_t count) {
    RequireStream(source, "Source");
    // A count of 0 means the whole source from its beginning, whatever its position. Any other
    // count starts at the source's current position.
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    // The buffer holds at most 0xF000 (61440) bytes, so a large copy runs in pieces: 100000 bytes
    // go as 61440 and 38560. The lower limit of 1 keeps the size valid for an empty source or a
    // negative count.
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(count, 1), 0xF000)));
    std::int64_t copied = 0;
    while (copied < count) {
        const std::int64_t n =
            std::min<std::int64_t>(count - copied, static_cast<std::int64_t>(buffer.size()));
        // A source that ends before count bytes were copied throws here; the pieces already
        // written stay in this stream.
        source->ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        copied += n;
    }
    return copied;
}

// --- THandleStream ---------------------------------------------------------------

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
    const std::size_t want = Bytes(count);
    std::size_t done = 0;
    while (done < want) {
        const ssize_t n = ::read(handle_, static_cast<char*>(buffer) + done, want - done);
        if (n < 0) {
            // A signal interrupted the call before it transferred anything, so the same call is
            // repeated.
            if (errno == EINTR) continue;
            throw EReadError(Format("Stream read error: %s", {SystemText(errno)}));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

// write may take only part of the data; the loop passes the rest on from where it stopped, so a
// normal return means all of it was taken.
std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
    const std::size_t want = Bytes(count);
    std::size_t done = 0;
    while (done < want) {
        const ssize_t n = ::write(handle_, static_cast<const char*>(buffer) + done, want - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EWriteError(Format("Stream write error: %s", {SystemText(errno)}));
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    // A failing lseek is not turned into an exception: the caller gets its -1.
    return static_cast<std::int64_t>(::lseek(handle_, static_cast<off_t>(offset), whence));
}

void THandleStream::SetSize(std::int64_t newSize) {
    // A negative size is refused before ftruncate is called, so errno says nothing about it and
    // EINVAL is reported instead.
    if (newSize < 0 || ::ftruncate(handle_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(
            Format("Stream size error: %s", {SystemText(newSize < 0 ? EINVAL : errno)}));
    // ftruncate leaves the file offset alone. Past the new end, the next write would leave a gap
    // of zero bytes.
    if (Position() > newSize) SetPosition(newSize);
}

// --- TFileStream -----------------------------------------------------------------

namespace {

int OpenFlags(std::uint16_t mode) {
    // The comparison asks for all bits of fmCreate, since another mode may share some of them.
    // Creating also empties a file that exists.
    if ((mode & fmCreate) == fmCreate) return O_RDWR | O_CREAT | O_TRUNC;
    switch (mode & 0x3) {
    case fmOpenRead:
        return O_RDONLY;
    case fmOpenWrite:
        return O_WRONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    }
    // Access bits that name none of the three modes give -1, which the constructor reports as
    // EINVAL.
    return -1;
}

// flock knows only shared and exclusive locks, so denying reads takes the exclusive one, just like
// full exclusion. A shared lock lets other shared holders in and keeps exclusive ones out. Other
// share modes give 0, and no lock is asked for.
int LockOperation(std::uint16_t mode) {
    switch (mode & 0xF0) {
    case fmShareExclusive:
    case fmShareDenyRead:
        return LOCK_EX;
    case fmShareDenyWrite:
        return LOCK_SH;
    }
    return 0;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode, unsigned rights)
    : THandleStream(-1), fileName_(fileName) {
    const bool create = (mode & fmCreate) == fmCreate;
    // Throws on every path, so the code after a call to it runs only on success.
    auto fail = [&](int err) {
        const std::string text = SystemText(err);
        if (create) throw EFCreateError(Format("Cannot create file \"%s\". %s", {fileName, text}));
        throw EFOpenError(Format("Cannot open file \"%s\". %s", {fileName, text}));
    };
    const int flags = OpenFlags(mode);
    if (flags < 0) fail(EINVAL);
    // O_CLOEXEC keeps the descriptor from passing to programs this process starts. The rights
    // matter only when the call creates the file.
    const int fd = ::open(fileName.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(rights));
    if (fd < 0) fail(errno);
    // fmCreate carries no share bits of its own: the low byte is the share mode.
    const int lock = LockOperation(create ? static_cast<std::uint16_t>(mode & 0xF0) : mode);
    // LOCK_NB makes a conflicting lock fail at once instead of waiting. These locks are advisory:
    // they hold off only those who also use flock.
    if (lock && ::flock(fd, lock | LOCK_NB) != 0) {
        // close may change errno, so the reason is kept first. The descriptor has to be closed by
        // hand because the destructor does not run for an object whose constructor throws.
        const int err = errno;
        ::close(fd);
        fail(err);
    }
    handle_ = fd;
}

TFileStream::~TFileStream() {
    // Closing the descriptor also gives up the lock taken in the constructor, unless a duplicate
    // of it is still open.
    if (handle_ >= 0) ::close(handle_);
}

// --- TCustomMemoryStream ---------------------------------------------------------

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
    // Seek may have put the position past the end; that reads as the end of the data and keeps the
    // subtraction below positive.
    if (count <= 0 || position_ >= size_) return 0;
    const std::int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t target = SeekTarget(offset, origin, position_, size_);
    // Only a position before the start is refused. One past the end is allowed, and a memory
    // stream grows to it on the next write.
    if (target < 0) throw EStreamError("Invalid stream position");
    position_ = target;
    return position_;
}

// Saves the whole contents whatever the position, which does not move unless the target is this
// very stream.
void TCustomMemoryStream::SaveToStream(TStream* stream) {
    RequireStream(stream);
    if (stream == this && size_ > 0) {
        // Writing into itself may move the very bytes being written: they
        // are copied first.
        const std::vector<std::uint8_t> copy(memory_, memory_ + size_);
        stream->WriteBuffer(copy.data(), size_);
        return;
    }
    stream->WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
    // An existing file is emptied by fmCreate; the file is closed when this local goes out of
    // scope.
    TFileStream file(fileName, fmCreate);
    SaveToStream(&file);
}

// --- TMemoryStream ---------------------------------------------------------------

void TMemoryStream::Resize(std::int64_t size) {
    try {
        data_.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory while expanding memory stream");
    } catch (const std::length_error&) {
        throw EOutOfMemory("Out of memory while expanding memory stream");
    }
    // Resizing may have moved the storage, so the pointer and size that the base class reads from
    // are set again. Changing data_ without this would leave Read on freed memory.
    SetPointer(data_.data(), size);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    // Checked by subtraction, because position_ + count itself could overflow.
    if (count > std::numeric_limits<std::int64_t>::max() - position_)
        throw EOutOfMemory("Out of memory while expanding memory stream");
    const std::int64_t end = position_ + count;
    // Grows only when the write passes the end. At position 8 of 10 bytes, writing 5 makes the
    // size 13; at position 2, writing 3 overwrites bytes and the size stays 10.
    if (end > Size()) Resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) throw EStreamError("Invalid stream size");
    Resize(newSize);
    // After shrinking, the position is pulled back to the new end; growing leaves it alone.
    position_ = std::min(position_, newSize);
}

void TMemoryStream::Clear() {
    data_.clear();
    // clear alone keeps the storage for reuse; this asks for it to be given back.
    data_.shrink_to_fit();
    SetPointer(nullptr, 0);
    position_ = 0;
}

// Takes the whole source whatever its position and leaves this stream at its start. The old
// contents are given up before the read, so a source that ends early throws with them already
// gone.
void TMemoryStream::LoadFromStream(TStream* stream) {
    RequireStream(stream);
    stream->SetPosition(0);
    const std::int64_t size = stream->Size();
    SetSize(size);
    if (size > 0) stream->ReadBuffer(data_.data(), size);
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // The shared lock lets other readers keep the file open, but loading fails if someone holds it
    // exclusively.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&file);
}

void TMemoryStream::SetCapacity(std::int64_t value) {
    // Only ever reserves more: a value up to the current size is ignored, and the size itself does
    // not change.
    if (value > Size()) {
        try {
            data_.reserve(static_cast<std::size_t>(value));
        } catch (const std::exception&) {
            throw EOutOfMemory("Out of memory while expanding memory stream");
        }
        // reserve may move the storage too, so the base class gets the new pointer with the old
        // size.
        SetPointer(data_.data(), Size());
    }
}

// --- TStringStream ---------------------------------------------------------------

std::int64_t TStringStream::Read(void* buffer, std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    if (count <= 0 || position_ >= size) return 0;
    const std::int64_t n = std::min(count, size - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TStringStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    const auto n = static_cast<std::size_t>(count);
    const auto pos = static_cast<std::size_t>(position_);
    // Writing in the middle overwrites and only the overhang extends the string: 4 bytes at
    // position 3 of "hello" make it 7 long.
    if (pos + n > data_.size()) data_.resize(pos + n);
    std::memcpy(data_.data() + pos, buffer, n);
    position_ += count;
    return count;
}

std::int64_t TStringStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // Unlike the memory stream, a target outside the string is clamped and not refused: in 5
    // bytes, seeking to 9 gives 5 and to -2 gives 0. ReadString needs the position to stay within
    // the size.
    position_ = std::clamp<std::int64_t>(SeekTarget(offset, origin, position_, size), 0, size);
    return position_;
}

void TStringStream::SetSize(std::int64_t newSize) {
    // A negative size goes through Bytes as 0 and empties the string.
    data_.resize(Bytes(newSize));
    position_ = std::min(position_, static_cast<std::int64_t>(data_.size()));
}

std::string TStringStream::ReadString(std::int64_t count) {
    const auto size = static_cast<std::int64_t>(data_.size());
    // Near the end the result is shorter than asked: with 5 bytes and position 3, a count of 10
    // gives 2. A negative count gives an empty string.
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, size - position_);
    std::string s = data_.substr(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
    position_ += n;
    return s;
}

// --- resources -------------------------------------------------------------------

namespace {

// Ordered by name first and type second, so all types of a name lie next to each other, which the
// search without a type in FindResource needs. Whoever builds a key puts both parts in upper case.
struct ResourceKey {
    std::string Name; // upper case
    std::string Type; // upper case
    bool operator<(const ResourceKey& o) const {
        return std::tie(Name, Type) < std::tie(o.Name, o.Type);
    }
};

// The spans only point at the data, so a registered block has to stay in memory for as long as it
// is listed or a stream reads from it.
struct ResourceTable {
    std::mutex Mutex;
    std::map<ResourceKey, std::span<const std::uint8_t>> Blocks;
};

ResourceTable& Resources() {
    // Built on first use, so it exists no matter which static constructor runs first. It is also
    // destroyed after a static registration that used it in its constructor, so that one can still
    // unregister.
    static ResourceTable table; // registrations run from static constructors
    return table;
}

// Numbered resources share the table with named ones: 7 is stored as "#7", and looking up that
// name finds the same block.
std::string IdName(int id) {
    return "#" + IntToStr(id);
}

} // namespace

void RegisterResource(const std::string& name, std::span<const std::uint8_t> data,
                      const std::string& type) {
    ResourceTable& t = Resources();
    std::lock_guard lock(t.Mutex);
    // Registering the same name and type again replaces the earlier block.
    t.Blocks[{UpperCase(name), UpperCase(type)}] = data;
}

void RegisterResource(int id, std::span<const std::uint8_t> data, const std::string& type) {
    RegisterResource(IdName(id), data, type);
}

void UnregisterResource(const std::string& name, const std::string& type) {
    ResourceTable& t = Resources();
    std::lock_guard lock(t.Mutex);
    // Removes whatever is listed under the key now, even a block registered later by someone else.
    // A key that is not there is no error.
    t.Blocks.erase({UpperCase(name), UpperCase(type)});
}

bool FindResource(const std::string& name, const std::string& type,
                  std::span<const std::uint8_t>& data) {
    ResourceTable& t = Resources();
    std::lock_guard lock(t.Mutex);
    const std::string key = UpperCase(name);
    if (!type.empty()) {
        // With a type given, only an exact match of name and type counts. On failure the caller's
        // span is left untouched.
        auto it = t.Blocks.find({key, UpperCase(type)});
        if (it == t.Blocks.end()) return false;
        data = it->second;
        return true;
    }
    auto it = t.Blocks.lower_bound({key, ""});
    // lower_bound gives the first entry at or after the key, which may belong to the next name, so
    // the name is compared again. With types BMP and RCDATA under one name, BMP is taken.
    if (it == t.Blocks.end() || it->first.Name != key) return false;
    data = it->second;
    return true;
}

// Ties the listing to this object's lifetime; name and type are kept because the destructor needs
// the same key.
TResourceRegistration::TResourceRegistration(std::string name, std::span<const std::uint8_t> data,
                                             std::string type)
    : name_(std::move(name)), type_(std::move(type)) {
    RegisterResource(name_, data, type_);
}

TResourceRegistration::~TResourceRegistration() {
    UnregisterResource(name_, type_);
}

// The module handle is not used: the table is one for the whole program.
TResourceStream::TResourceStream(HINST, const std::string& resName, const std::string& resType) {
    Initialize(resName, resType);
}

TResourceStream::TResourceStream(HINST, int resId, const std::string& resType) {
    Initialize(IdName(resId), resType);
}

void TResourceStream::Initialize(const std::string& name, const std::string& type) {
    std::span<const std::uint8_t> data;
    if (!FindResource(name, type, data))
        throw EResNotFound(Format("Resource %s not found", {name}));
    // Reads straight from the registered bytes without a copy, so they must outlive the stream,
    // even if the resource is unregistered meanwhile.
    SetPointer(data.data(), static_cast<std::int64_t>(data.size()));
}

// Also stops WriteBuffer and CopyFrom, which end up here, as soon as they have a byte to write.
std::int64_t TResourceStream::Write(const void*, std::int64_t) {
    throw EStreamError("Can't write to a read-only resource stream");
}

// --- TStreamAdapter --------------------------------------------------------------

TStreamAdapter::TStreamAdapter(TStream* stream, TStreamOwnership ownership)
    : stream_(RequireStream(stream)), ownership_(ownership) {}

TStreamAdapter::~TStreamAdapter() {
    // If the stream was freed elsewhere, Get gives null and the delete does nothing. A stream that
    // is not owned is left to its owner.
    if (ownership_ == TStreamOwnership::soOwned) delete stream_.Get();
}

// Asked anew for each call, since the stream can be freed while the adapter is still in use; that
// gives an exception in place of a dangling pointer.
TStream& TStreamAdapter::Target() const {
    TStream* s = stream_.Get();
    if (!s) throw EStreamError("Stream has been freed");
    return *s;
}

std::int64_t TStreamAdapter::Read(void* buffer, std::int64_t count) {
    return Target().Read(buffer, count);
}
std::int64_t TStreamAdapter::Write(const void* buffer, std::int64_t count) {
    return Target().Write(buffer, count);
}
std::int64_t TStreamAdapter::Seek(std::int64_t offset, TSeekOrigin origin) {
    return Target().Seek(offset, origin);
}
void TStreamAdapter::SetSize(std::int64_t newSize) {
    Target().SetSize(newSize);
}
std::int64_t TStreamAdapter::Stat() {
    return Target().Size();
}

// Copies from the source's current position and stops quietly at its end, so the result can be
// below count: asking for 100 with 30 left returns 30. CopyFrom would throw there, and it takes 0
// as the whole stream, while 0 here copies nothing.
std::int64_t TStreamAdapter::CopyTo(TStream* dest, std::int64_t count) {
    RequireStream(dest, "Dest");
    TStream& src = Target();
    std::vector<std::uint8_t> buffer(0x10000);
    std::int64_t copied = 0;
    while (copied < count) {
        const std::int64_t n =
            src.Read(buffer.data(), std::min<std::int64_t>(count - copied, 0x10000));
        if (n <= 0) break;
        dest->WriteBuffer(buffer.data(), n);
        copied += n;
    }
    return copied;
}

} // namespace vcl
