#pragma once
// The shared images behind bitmaps, icons and metafiles (unit "Graphics"):
// reference-counted pixel or recording stores that graphics share after an
// Assign and copy before their first change.

#include "vcl/System.h"

#include <string>

struct _cairo_surface;

namespace vcl {

namespace detail {
struct TImageAccess;
}

/// A reference-counted image store. `Reference` and `Release` count its
/// holders; the last `Release` frees it. An image made directly (refcount
/// 0) belongs to whoever made it.
class TSharedImage : public TObject {
    VCL_DECLARE_CLASS(TSharedImage)
public:
    /// An empty store with no holders.
    TSharedImage() = default;
    /// Frees what the store holds.
    ~TSharedImage() override;

    /// Adds a holder.
    void Reference() noexcept { ++refCount_; }
    /// Removes a holder; frees the image when it was the last.
    void Release() noexcept;
    /// Number of holders.
    int RefCount() const noexcept { return refCount_; }

protected:
    /// Frees the surface (the image stays, empty).
    void FreeHandle() noexcept;

private:
    friend struct detail::TImageAccess;
    _cairo_surface* surface_ = nullptr; // cairo surface, owned
    int refCount_ = 0;
};

/// The pixels of a bitmap: a cairo image surface.
class TBitmapImage : public TSharedImage {
    VCL_DECLARE_CLASS(TBitmapImage)
public:
    /// An empty image.
    TBitmapImage() = default;
    /// Width in pixels (0 when empty).
    int Width() const noexcept;
    /// Height in pixels (0 when empty).
    int Height() const noexcept;
};

/// The pixels of an icon: a cairo image surface with alpha.
class TIconImage : public TSharedImage {
    VCL_DECLARE_CLASS(TIconImage)
public:
    /// An empty image.
    TIconImage() = default;
    /// Width in pixels (0 when empty).
    int Width() const noexcept;
    /// Height in pixels (0 when empty).
    int Height() const noexcept;
};

/// The drawing operations of a metafile: a cairo recording surface, its
/// size (hundredths of a millimetre, or units of `Inch` when that is not
/// 0) and the creator and description texts.
class TMetafileImage : public TSharedImage {
    VCL_DECLARE_CLASS(TMetafileImage)
public:
    /// An empty recording.
    TMetafileImage() = default;

private:
    friend class TMetafile;
    friend class TMetafileCanvas;
    int width_ = 0;
    int height_ = 0;
    int inch_ = 0;
    std::string createdBy_;
    std::string description_;
};

} // namespace vcl
