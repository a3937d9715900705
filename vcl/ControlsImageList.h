#pragma once
// Image lists and their change links (unit "Controls"): a list of images
// of one size; links tell their owners when the list changes.

#include "vcl/Component.h"
#include "vcl/Controls.h"

#include <cstdint>
#include <vector>

namespace vcl {

class TCustomImageList;

/// Connects a control to an image list: `OnChange` runs when the list
/// changes. `Sender` reads nil once the list is freed.
class TChangeLink : public TObject {
    VCL_DECLARE_CLASS(TChangeLink)
public:
    /// A link to no list.
    TChangeLink() = default;
    /// Leaves the list it is linked to.
    ~TChangeLink() override;
    /// The list (null when none or once freed).
    TCustomImageList* Sender() const noexcept { return sender_; }
    /// Links to `value` (null: none), leaving the old list.
    void SetSender(TCustomImageList* value);
    /// The list changed: OnChange.
    virtual void Change();
    /// The list changed.
    TNotifyEvent OnChange;

private:
    friend class TCustomImageList;
    TCustomImageList* sender_ = nullptr;
};

/// How an image list draws.
enum class TDrawingStyle : std::uint8_t { dsFocus, dsSelected, dsNormal, dsTransparent };
/// What an image list holds.
enum class TImageType : std::uint8_t { itImage, itMask };

/// One image of an image list: its pixels, 0x00RRGGBB, row by row.
struct TImageListImage {
    std::vector<std::uint32_t> Pixels; ///< Width x Height pixels
    std::vector<bool> Mask;            ///< true where the image shows (empty: everywhere)
};

/// A list of images that all have one size. Drawing copies an image into a
/// pixel buffer (a canvas's, say); linked controls are told of changes.
class TCustomImageList : public TComponent {
    VCL_DECLARE_CLASS(TCustomImageList)
public:
    /// An empty list of 16 x 16 images owned by `owner`.
    explicit TCustomImageList(TComponent* owner);
    /// An empty list of `width` x `height` images, without owner.
    static TCustomImageList* CreateSize(std::int32_t width, std::int32_t height);
    /// Tells the links that the list is gone.
    ~TCustomImageList() override;

    /// Width of every image.
    std::int32_t Width() const noexcept { return width_; }
    /// Sets the width; the images are cleared when it changes.
    void SetWidth(std::int32_t value);
    /// Height of every image.
    std::int32_t Height() const noexcept { return height_; }
    /// Sets the height; the images are cleared when it changes.
    void SetHeight(std::int32_t value);
    /// Number of images.
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(images_.size()); }
    /// Adds an image of Width x Height pixels (`mask` empty or of the same
    /// size) and returns its index; EInvalidOperation "Invalid image size"
    /// for other sizes.
    std::int32_t Add(const std::vector<std::uint32_t>& pixels, const std::vector<bool>& mask = {});
    /// Removes the image at `index`; EListError for a bad index.
    void Delete(std::int32_t index);
    /// Removes every image.
    void Clear();
    /// The image at `index`; EListError for a bad index.
    const TImageListImage& Image(std::int32_t index) const;
    /// Copies image `index` into a `stride`-pixel wide buffer of `rows` rows
    /// at (x, y), clipped, where the mask shows it (only when enabled;
    /// a disabled image is drawn grey).
    void Draw(std::uint32_t* buffer, std::int32_t stride, std::int32_t rows, std::int32_t x,
              std::int32_t y, std::int32_t index, bool enabled = true) const;
    /// Draws image `index` on `canvas` at (x, y), where the mask shows it.
    void Draw(TCanvas* canvas, std::int32_t x, std::int32_t y, std::int32_t index,
              bool enabled = true) const;

    /// Links `link` to this list.
    void RegisterChanges(TChangeLink* link);
    /// Unlinks `link`.
    void UnRegisterChanges(TChangeLink* link) noexcept;

    /// The background colour images are drawn on.
    std::int32_t BkColor() const noexcept { return bkColor_; }
    /// Sets the background colour.
    void SetBkColor(std::int32_t value);
    /// The cursor of a drag showing an image of the list.
    TCursor DragCursor() const noexcept { return dragCursor_; }
    /// Sets the drag cursor.
    void SetDragCursor(TCursor value) noexcept { dragCursor_ = value; }
    /// True while a drag shows an image of the list.
    bool Dragging() const noexcept { return false; }

    /// Colour blended over selected images.
    std::int32_t BlendColor = static_cast<std::int32_t>(0x1FFFFFFF);
    /// Images the list grows by.
    std::int32_t AllocBy = 4;
    /// How images are drawn.
    TDrawingStyle DrawingStyle = TDrawingStyle::dsNormal;
    /// What is drawn.
    TImageType ImageType = TImageType::itImage;
    /// True when images have masks.
    bool Masked = true;
    /// True when the images are shared with another list.
    bool ShareImages = false;

    /// The list changed.
    TNotifyEvent OnChange;

protected:
    /// Tells the links, then OnChange.
    virtual void Change();

private:
    std::int32_t width_ = 16;
    std::int32_t height_ = 16;
    std::int32_t bkColor_ = static_cast<std::int32_t>(0x1FFFFFFF);
    TCursor dragCursor_ = crDrag;
    std::vector<TImageListImage> images_;
    std::vector<TChangeLink*> links_;
};

/// The image list applications place; publishes the list's properties.
class TImageList : public TCustomImageList {
    VCL_DECLARE_CLASS(TImageList)
public:
    /// An empty list of 16 x 16 images owned by `owner`.
    explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
    /// An empty list of `width` x `height` images, without owner.
    static TImageList* CreateSize(std::int32_t width, std::int32_t height);
};

} // namespace vcl
