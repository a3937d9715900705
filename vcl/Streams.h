#pragma once
// Streams of bytes (unit "Classes"): the abstract stream, streams on file
// descriptors and files, memory and string streams, streams on resources
// linked into the program, and the adapter that shares a stream by
// reference count.

#include "vcl/InterfacedObject.h"
#include "vcl/ObjectRef.h"
#include "vcl/System.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vcl {

class TComponent;

VCL_DECLARE_EXCEPTION(EStreamError, Exception)
VCL_DECLARE_EXCEPTION(EFileStreamError, EStreamError)
VCL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError)
VCL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError)
VCL_DECLARE_EXCEPTION(EFilerError, EStreamError)
VCL_DECLARE_EXCEPTION(EReadError, EFilerError)
VCL_DECLARE_EXCEPTION(EWriteError, EFilerError)
VCL_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VCL_DECLARE_EXCEPTION(EMemoryStreamError, EStreamError)
VCL_DECLARE_EXCEPTION(EResNotFound, Exception)

/// Where a seek offset counts from.
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };
template <> inline constexpr int kEnumValueCount<TSeekOrigin> = 3;

class TStream;
/// Raises EArgumentException "<what> must not be nil" when `stream` is null,
/// else returns it: the guard of every constructor that needs a stream, run
/// before anything is constructed.
TStream* RequireStream(TStream* stream, const char* what = "Stream");

/// A sequence of bytes with a position. `Read`, `Write` and `Seek` are the
/// members a descendant provides; on a plain TStream they raise
/// EAbstractError "Abstract Error", and so does everything built on them
/// (`Position`, `Size`, the buffer and copy helpers).
class TStream : public TObject {
    VCL_DECLARE_CLASS(TStream)
public:
    /// A stream without storage (every member raises).
    TStream() = default;
    /// Nothing to free.
    ~TStream() override = default;

    /// Reads up to `count` bytes into `buffer`; returns how many were read
    /// (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count);
    /// Writes up to `count` bytes from `buffer`; returns how many were written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count);
    /// Moves the position; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    /// Changes the size; the default does nothing.
    virtual void SetSize(std::int64_t newSize);

    /// The position (Seek 0 from the current position; logically const, so
    /// that it can serve as a property getter).
    std::int64_t Position() const {
        return const_cast<TStream*>(this)->Seek(0, TSeekOrigin::soCurrent);
    }
    /// Moves to `pos` from the beginning.
    void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    /// The size (seeks to the end and back).
    virtual std::int64_t Size() const;

    /// Reads exactly `count` bytes; fewer raise EReadError "Stream read error".
    void ReadBuffer(void* buffer, std::int64_t count);
    /// Writes exactly `count` bytes; fewer raise EWriteError "Stream write error".
    void WriteBuffer(const void* buffer, std::int64_t count);
    /// Copies `count` bytes from `source`'s position; a `count` of 0 copies
    /// the whole of `source` from its beginning. Returns the bytes copied; a
    /// source that ends early raises EReadError. A null source raises
    /// EArgumentException.
    std::int64_t CopyFrom(TStream* source, std::int64_t count);

    /// Reads a component written by `WriteComponent` (the text form of
    /// vcl/Filer.h) into `instance`, or into a new component of the class
    /// the stream names (found with `FindClass`) when `instance` is null.
    /// Returns the component read.
    TComponent* ReadComponent(TComponent* instance);
    /// Writes `instance` with its owned components and published properties
    /// in the text form (see vcl/Filer.h).
    void WriteComponent(TComponent* instance);
};

/// A stream on an open file descriptor that it uses and never closes: the
/// descriptor stays the caller's. Read and write errors of the system raise
/// EReadError / EWriteError with the system's text; a failed seek returns -1.
class THandleStream : public TStream {
    VCL_DECLARE_CLASS(THandleStream)
public:
    /// A stream on descriptor `handle`.
    explicit THandleStream(int handle) noexcept : handle_(handle) {}
    /// Leaves the descriptor open.
    ~THandleStream() override = default;

    /// The descriptor.
    int Handle() const noexcept { return handle_; }

    std::int64_t Read(void* buffer, std::int64_t count) override;        ///< read(2)
    std::int64_t Write(const void* buffer, std::int64_t count) override; ///< write(2)
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override; ///< lseek(2)
    /// Truncates or extends the file (ftruncate(2)); the position stays put
    /// unless it is beyond the new end. A failure raises EStreamError.
    void SetSize(std::int64_t newSize) override;

protected:
    /// The descriptor, for a descendant that opens its own.
    int handle_;
};

/// Open modes of `TFileStream`, combined (or) with one share mode.
enum : std::uint16_t {
    fmOpenRead = 0x0000,       ///< read only
    fmOpenWrite = 0x0001,      ///< write only
    fmOpenReadWrite = 0x0002,  ///< read and write
    fmShareCompat = 0x0000,    ///< no sharing rule
    fmShareExclusive = 0x0010, ///< no one else may open it with a share mode
    fmShareDenyWrite = 0x0020, ///< others may share it for reading
    fmShareDenyRead = 0x0030,  ///< treated as exclusive (a lock cannot deny only reads)
    fmShareDenyNone = 0x0040,  ///< anyone may open it
    fmCreate = 0xFF00,         ///< create (or truncate) the file, open it read and write
};

/// A stream on a file it opens and closes. `mode` is an open mode or
/// fmCreate, or-ed with a share mode. Share modes are advisory locks on the
/// open file (flock): exclusive and deny-read take the exclusive lock,
/// deny-write a shared one, so they bind other openers that ask for a share
/// mode, in this process or another. A file that cannot be opened raises
/// EFOpenError `Cannot open file "<name>". <system text>`, one that cannot
/// be created EFCreateError `Cannot create file "<name>". <system text>`.
class TFileStream : public THandleStream {
    VCL_DECLARE_CLASS(TFileStream)
public:
    /// Opens or creates `fileName`; `rights` are the permission bits of a
    /// created file (before the umask).
    TFileStream(const std::string& fileName, std::uint16_t mode, unsigned rights = 0666);
    /// Closes the file.
    ~TFileStream() override;

    /// The file name as given.
    const std::string& FileName() const noexcept { return fileName_; }

private:
    std::string fileName_;
};

/// A stream over a block of memory it does not own (a descendant provides
/// the block through `SetPointer`). Reading and seeking work; writing is a
/// descendant's business (on this class it raises EAbstractError).
class TCustomMemoryStream : public TStream {
    VCL_DECLARE_CLASS(TCustomMemoryStream)
public:
    /// A stream over no memory (size 0).
    TCustomMemoryStream() = default;
    /// Nothing to free.
    ~TCustomMemoryStream() override = default;

    std::int64_t Read(void* buffer, std::int64_t count) override; ///< copies from the block
    /// Any position from 0 on is accepted (writing beyond the end of a
    /// growable stream fills the gap with zeros); a negative one raises
    /// EStreamError "Invalid stream position".
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    /// The size of the block.
    std::int64_t Size() const override { return size_; }

    /// The block (null when empty).
    const std::uint8_t* Memory() const noexcept { return memory_; }
    /// Writes the whole block to `stream`.
    void SaveToStream(TStream* stream);
    /// Writes the whole block to a new file `fileName`.
    void SaveToFile(const std::string& fileName);

protected:
    /// Points the stream at `memory` of `size` bytes (the position stays).
    void SetPointer(const std::uint8_t* memory, std::int64_t size) noexcept {
        memory_ = memory;
        size_ = size;
    }
    /// The position.
    std::int64_t position_ = 0;

private:
    const std::uint8_t* memory_ = nullptr;
    std::int64_t size_ = 0;
};

/// A growable stream in memory that it owns.
class TMemoryStream : public TCustomMemoryStream {
    VCL_DECLARE_CLASS(TMemoryStream)
public:
    /// An empty stream.
    TMemoryStream() = default;
    /// Frees the memory.
    ~TMemoryStream() override = default;

    /// Copies at the position, growing the stream (a gap is filled with zeros).
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    /// Grows (with zeros) or shrinks; the position is kept inside the new size.
    void SetSize(std::int64_t newSize) override;
    /// Empties the stream.
    void Clear();
    /// Replaces the contents with the whole of `stream` (from its beginning).
    void LoadFromStream(TStream* stream);
    /// Replaces the contents with the file `fileName`.
    void LoadFromFile(const std::string& fileName);
    /// The reserved size.
    std::int64_t Capacity() const noexcept { return static_cast<std::int64_t>(data_.capacity()); }
    /// Reserves room for `value` bytes (never below the size).
    void SetCapacity(std::int64_t value);
    using TCustomMemoryStream::Memory;
    /// The bytes, for a caller that writes in place.
    std::uint8_t* Memory() noexcept { return data_.data(); }

private:
    void Resize(std::int64_t size);
    std::vector<std::uint8_t> data_;
};

/// A stream over a string it owns: writing overwrites at the position and
/// extends the string.
class TStringStream : public TStream {
    VCL_DECLARE_CLASS(TStringStream)
public:
    /// A stream over a copy of `value`, positioned at its start.
    explicit TStringStream(std::string value = {}) : data_(std::move(value)) {}
    /// Nothing to free.
    ~TStringStream() override = default;

    /// The string.
    const std::string& DataString() const noexcept { return data_; }

    std::int64_t Read(void* buffer, std::int64_t count) override;        ///< copies from the string
    std::int64_t Write(const void* buffer, std::int64_t count) override; ///< overwrites and extends
    /// Positions are clamped to the string (0 … its length).
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    /// Cuts or extends (with zero bytes) the string; the position is clamped.
    void SetSize(std::int64_t newSize) override;
    /// Up to `count` bytes from the position, as a string.
    std::string ReadString(std::int64_t count);
    /// Writes `s` at the position.
    void WriteString(const std::string& s) { Write(s.data(), static_cast<std::int64_t>(s.size())); }

private:
    std::string data_;
    std::int64_t position_ = 0;
};

/// A module handle, as the framework passes an instance to resource
/// functions. The program is one module here: `HInstance` names it, and
/// the resource streams accept any value.
using HINST = std::uintptr_t;
/// The program's module handle.
inline constexpr HINST HInstance = 0;

/// Resources linked into the program: a host registers named byte blocks
/// that live as long as the program (data compiled into it with `xxd -i`,
/// `#embed`, `ld -r -b binary` / objcopy, or any static array), usually from
/// a static `TResourceRegistration`:
///
///     static const unsigned char logo[] = { ... };
///     static vcl::TResourceRegistration reg("LOGO", logo);
///
/// The registry keeps the address, never a copy, so the bytes must outlive
/// every stream on them. Names ignore ASCII case; a numeric identifier is
/// the name "#<id>". A type (default "RCDATA") tells apart blocks of one
/// name; registering a name and type again replaces the block.
void RegisterResource(const std::string& name, std::span<const std::uint8_t> data,
                      const std::string& type = "RCDATA");
/// Registers a block under the numeric identifier `id`.
void RegisterResource(int id, std::span<const std::uint8_t> data,
                      const std::string& type = "RCDATA");
/// Forgets a block; unknown names are ignored.
void UnregisterResource(const std::string& name, const std::string& type = "RCDATA");
/// The block of `name` and `type` (an empty type matches any); false when none.
bool FindResource(const std::string& name, const std::string& type,
                  std::span<const std::uint8_t>& data);

/// Registers a resource for the lifetime of a static object, and forgets it
/// when the object goes.
class TResourceRegistration {
public:
    /// Registers `data` as `name` of `type`.
    TResourceRegistration(std::string name, std::span<const std::uint8_t> data,
                          std::string type = "RCDATA");
    /// Forgets the block.
    ~TResourceRegistration();
    TResourceRegistration(const TResourceRegistration&) = delete;            ///< one registration
    TResourceRegistration& operator=(const TResourceRegistration&) = delete; ///< one registration

private:
    std::string name_;
    std::string type_;
};

/// A read-only stream over a registered resource (see `RegisterResource`).
/// A missing one raises EResNotFound "Resource <name> not found".
class TResourceStream : public TCustomMemoryStream {
    VCL_DECLARE_CLASS(TResourceStream)
public:
    /// The resource `resName` of `resType` (empty: any type) of `instance`.
    TResourceStream(HINST instance, const std::string& resName, const std::string& resType = {});
    /// The resource with numeric identifier `resId`.
    TResourceStream(HINST instance, int resId, const std::string& resType = {});
    /// Nothing to free (the bytes belong to the program).
    ~TResourceStream() override = default;

    /// Raises EStreamError "Can't write to a read-only resource stream".
    std::int64_t Write(const void* buffer, std::int64_t count) override;

private:
    void Initialize(const std::string& name, const std::string& type);
};

/// How a stream adapter holds its stream.
enum class TStreamOwnership { soReference, soOwned };

/// Shares a stream through a reference count (a `TInterfacedObject`), the
/// framework's bridge to stream interfaces. With soOwned the adapter frees
/// the stream with itself; with soReference a stream freed elsewhere reads
/// as null, and the adapter's members then raise EStreamError "Stream has
/// been freed" instead of touching it.
class TStreamAdapter : public TInterfacedObject {
    VCL_DECLARE_CLASS(TStreamAdapter)
public:
    /// An adapter on `stream`; a null stream raises EArgumentException.
    explicit TStreamAdapter(TStream* stream,
                            TStreamOwnership ownership = TStreamOwnership::soReference);
    /// Frees an owned stream.
    ~TStreamAdapter() override;

    /// The stream (null once freed elsewhere).
    TStream* Stream() const noexcept { return stream_.Get(); }
    /// The ownership.
    TStreamOwnership StreamOwnership() const noexcept { return ownership_; }
    /// Sets the ownership.
    void SetStreamOwnership(TStreamOwnership value) noexcept { ownership_ = value; }

    /// Reads through the stream.
    std::int64_t Read(void* buffer, std::int64_t count);
    /// Writes through the stream.
    std::int64_t Write(const void* buffer, std::int64_t count);
    /// Seeks through the stream; returns the new position.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    /// Sets the size through the stream.
    void SetSize(std::int64_t newSize);
    /// The size of the stream.
    std::int64_t Stat();
    /// Copies `count` bytes from the stream's position to `dest`; returns
    /// the bytes copied (fewer at the end of the stream).
    std::int64_t CopyTo(TStream* dest, std::int64_t count);

private:
    TStream& Target() const;
    TObjectRef<TStream> stream_;
    TStreamOwnership ownership_;
};

} // namespace vcl
